#include "Classes.h"

#include <algorithm>

namespace {

std::string NameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

void TComponent::operator delete(TComponent* component, std::destroying_delete_t) {
    // The address of the complete object is taken now, because after the destructor has run there
    // is no object left to cast.
    void* memory = dynamic_cast<void*>(component);
    if (!component->ComponentDestroying()) component->BeforeDestruction();
    component->~TComponent();
    ::operator delete(memory);
}

void* TComponent::operator new(std::size_t size) { return ::operator new(size); }
void TComponent::operator delete(void* memory) { ::operator delete(memory); }

void TComponent::BeforeDestruction() { *alive_ = false; }

TComponent::~TComponent() {
    *alive_ = false;
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        c->owner_ = nullptr;
        components_.pop_back();
        if (!c->name_.empty() && names_) names_->erase(NameKey(c->name_));
        delete c;
    }
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->owner_ == this) return;
    if (!component->name_.empty() && FindComponent(component->name_))
        throw EComponentError("A component named " + component->name_ + " already exists");
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    if (!component->name_.empty()) Names()[NameKey(component->name_)] = component;
}

void TComponent::RemoveComponent(TComponent* component) {
    // the latest components are the ones usually removed
    auto it = std::find(components_.rbegin(), components_.rend(), component);
    if (it != components_.rend()) {
        components_.erase(std::next(it).base());
        component->owner_ = nullptr;
        if (!component->name_.empty() && names_) names_->erase(NameKey(component->name_));
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty() || !names_) return nullptr;
    auto it = names_->find(NameKey(name));
    return it == names_->end() ? nullptr : it->second;
}

std::unordered_map<std::string, TComponent*>& TComponent::Names() {
    if (!names_) names_ = std::make_unique<std::unordered_map<std::string, TComponent*>>();
    return *names_;
}

bool IsValidIdent(const std::string& name) {
    if (name.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(name[0])) return false;
    for (char c : name)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("''" + name + "'' is not a valid component name");
    if (owner_ && !name.empty()) {
        TComponent* other = owner_->FindComponent(name);
        if (other && other != this) throw EComponentError("A component named " + name + " already exists");
    }
    std::string old = name_;
    if (owner_) {
        if (!old.empty() && owner_->names_) owner_->names_->erase(NameKey(old));
        if (!name.empty()) owner_->Names()[NameKey(name)] = this;
    }
    name_ = name;
    NameChanged(old, name);
}

// ---- string list files ----

std::vector<std::string> SplitStringsText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one end: in "a\r\nb" end is 1 and the next start 3. A final line end
        // adds no empty line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> ReadStringsFile(const std::string& path) {
    return SplitStringsText(ReadStreamFile(path));
}

void WriteStringsFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    WriteFileReplacing(path, text.data(), text.size());
}

// Components: owner and owned components, names, look-up by name, class tests.
#pragma once

#include "SysUtils.h"

#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    virtual const char* ClassName() const { return "TComponent"; }

    // delete first calls BeforeDestruction on the whole object, then runs the destructors.
    void operator delete(TComponent* component, std::destroying_delete_t);
    // The allocation that pairs with it, and its release when a constructor throws.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);
    // True from the first step of the destruction on (TWeak reads null from then on).
    bool ComponentDestroying() const { return !*alive_; }

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    // Checks the identifier rule and uniqueness among the owner's components
    // (without regard to case), then calls NameChanged.
    void SetName(const std::string& name);

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
    // Owned component with this name, compared without regard to case; null when none.
    TComponent* FindComponent(const std::string& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    int Tag = 0;

    // Shared token that turns false when the component is destroyed (see TWeak).
    const std::shared_ptr<bool>& AliveToken() const { return alive_; }

protected:
    // The first step of delete, while the object is still whole: marks it as destroying.
    // Overrides call the inherited one first.
    virtual void BeforeDestruction();
    // Called after the name changed; controls whose caption follows the name override it.
    virtual void NameChanged(const std::string& oldName, const std::string& newName) {}
    // Frees the owned components (last first); derived destructors may call it early.
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
    // Owned components with a name, by the name in lower case; made with the first one.
    std::unique_ptr<std::unordered_map<std::string, TComponent*>> names_;
    std::unordered_map<std::string, TComponent*>& Names();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

bool IsValidIdent(const std::string& name);

// Lines of a file as a string list reads them: CR, LF and CR LF each end a line, every
// other byte is kept (character 26 and NUL too). EFOpenError (SysUtils.h) when it cannot be
// read.
std::vector<std::string> ReadStringsFile(const std::string& path);
// Splits text by the same rule.
std::vector<std::string> SplitStringsText(const std::string& text);
// Writes each line followed by CR LF, replacing the file as WriteFileReplacing does: on
// failure the file is left as it was (EFCreateError).
void WriteStringsFile(const std::string& path, const std::vector<std::string>& lines);

// A list of 8-bit lines; controls that show lines (list boxes, memos) derive their
// item lists from it and get told about every change through Changed().
class TStrings {
public:
    virtual ~TStrings() = default;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Lines() const { return lines_; }
    int Add(const std::string& line) { return Add(std::string(line)); }
    int Add(std::string&& line) {
        lines_.push_back(std::move(line));
        Changed();
        return Count() - 1;
    }
    void Clear() {
        lines_.clear();
        Changed();
    }
    void Assign(const std::vector<std::string>& lines) {
        lines_ = lines;
        Changed();
    }
    // The file's lines replace the list's (ReadStringsFile); a failed load changes nothing.
    void LoadFromFile(const std::string& path) { Assign(ReadStringsFile(path)); }
    void SaveToFile(const std::string& path) const { WriteStringsFile(path, lines_); }

protected:
    virtual void Changed() {}

private:
    std::vector<std::string> lines_;
};

// Class test: the component as T, or EInvalidCast "Invalid class typecast".
template <class T>
T* CastTo(TComponent* c) {
    if (c == nullptr) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) throw EInvalidCast("Invalid class typecast");
    return t;
}

// A reference that becomes null when the component is destroyed. It shares the
// component's token, so reading it takes no atomic step.
template <class T>
class TWeak {
public:
    TWeak() = default;
    TWeak(T* p) { reset(p); }
    void reset(T* p = nullptr) {
        ptr_ = p;
        if (p)
            token_ = p->AliveToken();
        else
            token_.reset();
    }
    T* get() const { return (token_ && *token_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<bool> token_;
};

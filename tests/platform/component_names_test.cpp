// Look-up of owned components by name: the name index follows naming, renaming,
// insertion, removal and freeing, and compares without regard to case.
#include "Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Checks name look-up by driving owned components through their life and asking the owner again
// after the changes. The fixture gives every test a fresh owner, and Named fills it with
// components that the tests hold only as raw pointers. Refusals arrive as EComponentError, whose
// text NameError hands back for comparison. FindComponent is then set against Name, Owner and the
// component list, so that index and list are seen to agree.
class ComponentNames : public ::testing::Test {
protected:
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);

    TComponent* Named(const std::string& name) {
        auto* c = new TComponent(owner.get());
        c->SetName(name);
        return c;
    }
};

std::string NameError(TComponent* c, const std::string& name) {
    try {
        // Only EComponentError is turned into text; another exception type would leave the helper
        // and fail the test.
        c->SetName(name);
    } catch (const EComponentError& e) {
        return e.Message();
    }
    return "no error";
}

TEST_F(ComponentNames, FoundInAnyCase) {
    TComponent* a = Named("Button1");
    TComponent* b = Named("edit_2");
    for (const char* name : {"Button1", "BUTTON1", "button1", "bUtToN1"}) EXPECT_EQ(owner->FindComponent(name), a) << name;
    EXPECT_EQ(owner->FindComponent("EDIT_2"), b);
    EXPECT_EQ(owner->FindComponent("Button"), nullptr);
    // One character shorter and one longer than Button1: a match on a prefix is not enough in
    // either direction.
    EXPECT_EQ(owner->FindComponent("Button12"), nullptr);
    EXPECT_EQ(owner->FindComponent(""), nullptr);
}

TEST_F(ComponentNames, DuplicatesInAnyCaseAreRefused) {
    TComponent* a = Named("Label1");
    TComponent* b = Named("Label2");
    // The message quotes the name as asked for, not as stored: LABEL1 is reported as LABEL1
    // although the owner holds Label1.
    for (const char* name : {"Label1", "LABEL1", "label1"})
        EXPECT_EQ(NameError(b, name), std::string("A component named ") + name + " already exists");
    // the refused name changed nothing
    EXPECT_EQ(b->Name(), "Label2");
    EXPECT_EQ(owner->FindComponent("label2"), b);
    EXPECT_EQ(owner->FindComponent("label1"), a);
    // a component may change the case of its own name
    EXPECT_EQ(NameError(a, "LABEL1"), "no error");
    // The new spelling is stored even though it compares equal to the old one, so such a rename
    // must not be skipped as no change.
    EXPECT_EQ(a->Name(), "LABEL1");
    EXPECT_EQ(owner->FindComponent("Label1"), a);
}

TEST_F(ComponentNames, RenamingMovesTheEntry) {
    TComponent* a = Named("First");
    a->SetName("Second");
    EXPECT_EQ(owner->FindComponent("First"), nullptr);
    EXPECT_EQ(owner->FindComponent("second"), a);
    // the old name is free again
    TComponent* b = Named("FIRST");
    EXPECT_EQ(owner->FindComponent("first"), b);
    // an empty name takes the component out of the look-up and frees the name
    a->SetName("");
    EXPECT_EQ(owner->FindComponent("Second"), nullptr);
    TComponent* c = Named("Second");
    EXPECT_EQ(owner->FindComponent("SECOND"), c);
    // The nameless a still counts beside b and c: losing the name does not end ownership.
    EXPECT_EQ(owner->ComponentCount(), 3);
}

TEST_F(ComponentNames, FreedAndRemovedComponentsAreGone) {
    TComponent* a = Named("Shape1");
    TComponent* b = Named("Shape2");
    delete a;
    EXPECT_EQ(owner->FindComponent("Shape1"), nullptr);
    EXPECT_EQ(owner->FindComponent("Shape2"), b);
    // Would be refused if the entry of the deleted a had stayed in the index.
    TComponent* again = Named("shape1");
    EXPECT_EQ(owner->FindComponent("SHAPE1"), again);

    owner->RemoveComponent(b);
    // After RemoveComponent the owner no longer frees b, so the test has to.
    std::unique_ptr<TComponent> loose(b);
    EXPECT_EQ(b->Owner(), nullptr);
    EXPECT_EQ(owner->FindComponent("Shape2"), nullptr);
    // a component without owner is named without the owner's check
    b->SetName("Shape1");
    EXPECT_EQ(owner->FindComponent("shape1"), again);
}

TEST_F(ComponentNames, InsertionChecksAndIndexesTheName) {
    TComponent* a = Named("Memo1");
    auto other = std::make_unique<TComponent>(nullptr);
    auto* moved = new TComponent(other.get());
    moved->SetName("MEMO1");
    try {
        // The name check has to come before moved leaves its old owner; otherwise a refusal would
        // strand it between the two.
        owner->InsertComponent(moved);
        FAIL() << "a second MEMO1 was inserted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named MEMO1 already exists");
    }
    // nothing moved
    EXPECT_EQ(moved->Owner(), other.get());
    EXPECT_EQ(other->FindComponent("memo1"), moved);
    EXPECT_EQ(owner->FindComponent("memo1"), a);

    moved->SetName("Memo2");
    owner->InsertComponent(moved);
    EXPECT_EQ(moved->Owner(), owner.get());
    // Insertion itself took the component out of the previous owner's index and list; no
    // RemoveComponent call came first.
    EXPECT_EQ(other->FindComponent("Memo2"), nullptr);
    EXPECT_EQ(owner->FindComponent("memo2"), moved);
    EXPECT_EQ(other->ComponentCount(), 0);
}

TEST_F(ComponentNames, ManyNamesStayDistinct) {
    const int count = 3000;
    for (int i = 0; i < count; ++i) Named("Button" + std::to_string(i));
    for (int i = 0; i < count; i += 7) {
        TComponent* c = owner->FindComponent("BUTTON" + std::to_string(i));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->Name(), "Button" + std::to_string(i));
        // Components were created in number order, so the number in the name is also the list
        // index.
        EXPECT_EQ(owner->Components(i), c);
    }
    delete owner->FindComponent("button10");
    EXPECT_EQ(owner->FindComponent("Button10"), nullptr);
    // Deleting index 10 closes the gap: Button11 moves down from 11 to 10.
    EXPECT_EQ(owner->Components(10)->Name(), "Button11");
}

}  // namespace

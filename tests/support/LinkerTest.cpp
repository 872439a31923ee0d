#include "LinkerTest.h"

#include "CMessages.h"
#include "RunState.h"

#include <cstdlib>

void LinkerTest::SetUp() {
    ResetRunState();
    SetLinkerListBox(&list_);
    const char* old = std::getenv("TEMP");
    oldTemp_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TEMP", temp_.path().c_str(), 1);
}

void LinkerTest::TearDown() {
    SetLinkerListBox(nullptr);
    // the scratch folders of later tests are made under the temporary folder too
    if (oldTemp_)
        setenv("TEMP", oldTemp_->c_str(), 1);
    else
        unsetenv("TEMP");
}

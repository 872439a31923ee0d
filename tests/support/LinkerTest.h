// A fixture for linker tests: the linker's messages go to a list of the test's own, and
// TEMP (where the native-code file is written) to a scratch folder of the test's own;
// the run state is reset first.
#pragma once

#include "LineArray.h"
#include "StdCtrls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

class LinkerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TLineArray Messages() const { return list_.Items().Lines(); }

    TempDir temp_;
    std::optional<std::string> oldTemp_;
    TListBox list_{nullptr};
};

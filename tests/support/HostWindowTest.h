// A fixture with a fresh host window per test, handed to the runtime as the run entry
// hands it over; the window (unless the script took it down) and the windows a test adds
// to extra_ are deleted afterwards. The run state is reset before and after.
#pragma once

#include "Classes.h"
#include "Forms.h"
#include "LineArray.h"
#include "Unit3.h"

#include <gtest/gtest.h>

#include <vector>

// Native code of a script whose form item (window "Form1", title "W") comes first, then
// the given items; objects holds the OBJECTS section after the window's block.
TLineArray WidgetScript(const TLineArray& items, const TLineArray& objects, const TLineArray& vars = {},
                        const TLineArray& code = {});

class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    bool HostAlive() const { return alive_.get() != nullptr; }

    TForm3* host_ = nullptr;
    TWeak<TForm> alive_;
    std::vector<TWeak<TForm>> extra_;
};

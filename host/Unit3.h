// The host window: the script's window in a normal run.
#pragma once

#include "Forms.h"

#include <string>

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* owner);
    // Clears Form3 when it names this window.
    ~TForm3() override;
    const char* ClassName() const override { return "TForm3"; }

    // Runs the script in the file on this window.
    void OnDemandRun(const std::string& path);
};

extern TForm3* Form3;

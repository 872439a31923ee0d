#include "HostWindowTest.h"

#include "Compilator.h"
#include "Compilator11.h"

void HostWindowTest::SetUp() {
    Application->Initialize();
    host_ = new TForm3(Application);
    alive_.reset(host_);
    SetHostForm(true, host_);
    SetAboutBadgeOff(true);
}

void HostWindowTest::TearDown() {
    delete alive_.get();
    for (TWeak<TForm>& f : extra_) delete f.get();
    SetHostForm(false, nullptr);
}

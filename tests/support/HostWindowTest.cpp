#include "HostWindowTest.h"

#include "Compilator.h"
#include "Compilator11.h"
#include "RunState.h"

void HostWindowTest::SetUp() {
    Application->Initialize();
    ResetRunState();
    host_ = new TForm3(Application);
    alive_.reset(host_);
    SetHostForm(true, host_);
    SetAboutBadgeOff(true);
}

void HostWindowTest::TearDown() {
    delete alive_.get();
    for (TWeak<TForm>& f : extra_) delete f.get();
    ResetRunState();
}

TLineArray WidgetScript(const TLineArray& items, const TLineArray& objects, const TLineArray& vars,
                        const TLineArray& code) {
    // Sections follow a fixed order, and empty ones keep their markers.
    TLineArray all = {"BEGIN VAR"};
    all.insert(all.end(), vars.begin(), vars.end());
    all.insert(all.end(), {"END VAR", "BEGIN ITEMS", "create form [Form1];"});
    all.insert(all.end(), items.begin(), items.end());
    all.insert(all.end(), {"END ITEMS", "BEGIN OBJECTS", "OBJFORM1 START", "property title=W;", "OBJFORM1 END"});
    all.insert(all.end(), objects.begin(), objects.end());
    all.insert(all.end(), {"END OBJECTS", "BEGIN CODE"});
    all.insert(all.end(), code.begin(), code.end());
    all.push_back("END CODE");
    return all;
}

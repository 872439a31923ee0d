#include "Unit3.h"

#include "Compilator.h"
#include "Compilator11.h"
#include "FormParts.h"
#include "RunState.h"
#include "ScriptCompiler.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
    SetName("Form3");
    SetCaption("Form3");
    SetPosition(poDesigned);
    SetBorderStyle(bsSizeable);
    SetBounds(0, 0, Width(), Height());
    SetClientWidth(480);
    SetClientHeight(241);
    SetColor(clBtnFace);
    SetDesignedFont(Font());
    AfterConstruction();
}

TForm3::~TForm3() {
    if (Form3 == this) Form3 = nullptr;
}

void TForm3::OnDemandRun(const std::string& path) {
    // Every run starts from the state of the first one.
    ResetRunState();
    SetHostedRun(true);
    SetHostForm(true, this);
    CompileScript(path);
}

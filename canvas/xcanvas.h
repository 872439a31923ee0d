// Drawing canvas command language: surfaces on the script window, pen, brush and font
// settings, drawing words, picture loading and saving.
#pragma once

#include "Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

class TComponent;
class TForm;
class TImage;

// Registers CanvasExecute as the runtime's runner of canvas statements and the reset of
// the canvas state with ResetRunState; initialises the runtime and the toolchain.
void InitCanvas();

// ---- dispatcher ----
void CanvasExecute(TForm* form, const std::string& command);
void CanvasExecuteCzech(TForm* form, const std::string& command);
void UseCommand(const std::string& operand);
void FormCommand();
void SelectCanvas(const std::string& operand);
void ZoomForm(const std::string& operand);
// The test drawing; also the window's paint handler.
void TestPaint(TComponent* Sender);

// ---- settings ----
void SetProperty(const std::string& setting);

// ---- drawing ----
void DrawCommand(const std::string& command);
void DrawCommandCzech(const std::string& command);
void CreateWorkspace();
void CreateWidget();
int32_t GetArg1();
int32_t GetArg2();
int32_t GetArg3();
int32_t GetArg4();
int32_t GetArg5();
int32_t GetArg6();
int32_t GetArg7();
int32_t GetArg8();
std::string GetArg3Text();
void ParsePoints();

void DrawEllipse(const std::string& args);
void DrawTextOut(const std::string& args);
void DrawLine(const std::string& args);
void DrawMoveTo(const std::string& args);
void DrawRectangle(const std::string& args);
void DrawRect(const std::string& args);
void DrawLineTo(const std::string& args);
void DrawDiagonal(const std::string& args);
void DrawHoriz(const std::string& args);
void DrawVert(const std::string& args);
void DrawLineAngle(const std::string& args);
void DrawChord(const std::string& args);
void DrawPie(const std::string& args);
void DrawPolygon(const std::string& args);
void DrawPolyline(const std::string& args);
void DrawPolyBezier(const std::string& args);
void PenPosCommand(const std::string& args);
void DrawPixel(const std::string& args);

// ---- pictures ----
void LoadImage(const std::string& operand);
void SaveImage(const std::string& operand);

// ---- state, for the runtime and tests ----
TForm* GetCanvasForm();
TImage* GetCurrentCanvas();
bool GetCanvasReady();
const std::string& GetCanvasArgs();
const std::vector<TPoint>& GetCanvasPoints();
// Back to the state at program start (tests).
void ResetCanvasState();

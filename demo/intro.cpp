// The opening: the title builds up in three steps, then the resting cube
// comes in one edge group a second.
// Depends on: demo_state.h, and through it platform.h.
#include "demo/demo_state.h"

namespace {

// The intro's own colour, not titleColor, which holds 12 as well.
constexpr int kIntroTitleColor = 12;

// A key found here ends the program before the step is shown.
void ShowTitleStep(const char* text) {
    PrintAt(kTitleRow, kTitleColumn, kIntroTitleColor, text);
    EndProgramOnKey();
}

void ShowEdgeGroup(EdgeGroup group, double secondsShown) {
    DrawEdgeGroup(group);
    CopyPage(1, 0);
    Delay(secondsShown);
}

}  // namespace

void ShowIntro() {
    Delay(2);
    ShowTitleStep("Ky");
    CopyPage(1, 0);
    Delay(1);
    ShowTitleStep("Ky for Talvorn");
    CopyPage(1, 0);
    Delay(1);
    ShowTitleStep(kTitle);
    ShowEdgeGroup(kBackFaceGroup, 1);
    ShowEdgeGroup(kFrontFaceGroup, 1);
    ShowEdgeGroup(kSideGroup, 2);
}

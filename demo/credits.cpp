// The closing credits: four screens over the resting cube, which loses one
// edge group per screen.
// Depends on: demo_state.h, and through it platform.h.
#include "demo/demo_state.h"

namespace {

constexpr int kCreditRow = 2;
// The credits' own colour, not titleColor: the texts are 12 whatever
// titleColor holds.
constexpr int kCreditColor = 12;

struct CreditScreen {
    const char* text;
    int column;
    bool keyCheck;
    double secondsShown;
    float DemoState::*colorTurnedOff;  // the group that the next screen lacks
};

const CreditScreen kCreditScreens[] = {
    {"Music: Halvendorp", 31, true, 2, &DemoState::sideEdgeColor},
    // The same text again on purpose: every screen starts from a cleared page.
    {"Music: Halvendorp", 31, true, 2, &DemoState::backFaceColor},
    {"Code: Tembar", 33, true, 2, &DemoState::frontFaceColor},
    {"Released at Talvorn7", 30, false, 3, nullptr},
};

}  // namespace

void ShowCredits() {
    for (const CreditScreen& screen : kCreditScreens) {
        ClearDrawingPage();
        PrintAt(kCreditRow, screen.column, kCreditColor, screen.text);
        DrawCube();
        if (screen.keyCheck) EndProgramOnKey();
        Delay(screen.secondsShown);
        if (screen.colorTurnedOff) state.*screen.colorTurnedOff = 0;
    }
    EndProgram();
}

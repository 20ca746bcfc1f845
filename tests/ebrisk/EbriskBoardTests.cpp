// Ebrisk's board: the curve screen, which draws the published noise print once a frame has run
// and captions the average reduction.
#include "EbriskRig.h"
#include "RecordingContext.h"
#include "board/MaveloBoard.h"
#include "screens/CurveDisplay.h"

TEST (EbriskBoard, CurveScreenShowsTheNoisePrintAndTheAverageReduction)
{
    mavelo::test::EbriskRig rig;
    mavelo::MaveloBoard board (rig.fx);
    auto* screen = dynamic_cast<mavelo::CurveDisplay*> (board.screen.get());
    ASSERT_NE (screen, nullptr) << "the curve screen";

    mavelo::test::RecordingContext before;
    before.record (*screen);
    EXPECT_FALSE (before.hasText ("NOISE FLOOR")) << "no print before the first frame";

    rig.set ("amount", 18.0f);
    rig.set ("mode", 1.0f);
    rig.run (rig.tone (1.5, 0.3));
    mavelo::test::RecordingContext after;
    after.record (*screen);
    EXPECT_TRUE (after.hasText ("NOISE FLOOR"));
    EXPECT_TRUE (after.hasText ("AVG REDUCTION  18.0")) << after.allTexts().joinIntoString (" | ");
}

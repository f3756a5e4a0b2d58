// The catalogue of transition effects and the metrics every painter starts from.
#include "imaging/view/transitionlist.h"

#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess {

constexpr TEffect RDTransitionList[RDTransitionCount] = {
    {"Cross Fade", nullptr},
    {"Fade Out", nullptr},
    {"Fade In", nullptr},
    {"Fade Out then In", nullptr},
    {"Wipe Left to Right", nullptr},
    {"Wipe Left to Right 2", nullptr},
    {"Wipe Right to Left", nullptr},
    {"Wipe Right to Left 2", nullptr},
    {"Wipe Top to Bottom", nullptr},
    {"Wipe Top to Bottom 2", nullptr},
    {"Wipe Bottom to Top", nullptr},
    {"Wipe Bottom to Top 2", nullptr},
    {"Slide from Top Left", nullptr},
    {"Slide from Top Right", nullptr},
    {"Slide from Bottom Left", nullptr},
    {"Slide from Bottom Right", nullptr},
    {"Push Left to Right", nullptr},
    {"Slide Out Left to Right", nullptr},
    {"Push Right to Left", nullptr},
    {"Slide Out Right to Left", nullptr},
    {"Push Top to Bottom", nullptr},
    {"Slide Out Top to Bottom", nullptr},
    {"Push Bottom to Top", nullptr},
    {"Slide Out Bottom to Top", nullptr},
    {"Random Points", nullptr},
    {"Random Boxes", nullptr},
    {"Wipe Out from Center", nullptr},
    {"Wipe In to Center", nullptr},
    {"Expand Out from Center", nullptr},
    {"Expand In to Center", nullptr},
    {"Expand from Left", RDCopyPainter<31>},
    {"Expand from Right", RDCopyPainter<32>},
    {"Expand from Top", RDCopyPainter<33>},
    {"Expand from Bottom", RDCopyPainter<34>},
    {"Expand from Top Left", RDCopyPainter<35>},
    {"Expand from Top Right", RDCopyPainter<36>},
    {"Expand from Bottom Left", RDCopyPainter<37>},
    {"Expand from Bottom Right", RDCopyPainter<38>},
    {"Expand in from Left", RDCopyPainter<39>},
    {"Expand in from Right", RDCopyPainter<40>},
    {"Expand in from Top", RDCopyPainter<41>},
    {"Expand in from Bottom", RDCopyPainter<42>},
    {"Expand in to Vertical Center", RDCopyPainter<43>},
    {"Expand in to Horizon", RDCopyPainter<44>},
    {"Expand in from Sides", RDCopyPainter<45>},
    {"Expand in from Top and Bottom", RDCopyPainter<46>},
    {"Expand out from Horizon", RDCopyPainter<47>},
    {"Expand out from Vertical Center", RDCopyPainter<48>},
    {"Wipe from Top Left", RDCopyPainter<49>},
    {"Wipe from Top Right", RDCopyPainter<50>},
    {"Wipe from Bottom Left", RDCopyPainter<51>},
    {"Wipe from Bottom Right", RDCopyPainter<52>},
    {"Wipe from Horizon", RDCopyPainter<53>},
    {"Wipe in from Sides", RDCopyPainter<54>},
    {"Wipe out from Vertical Center", RDCopyPainter<55>},
    {"Build up from Left", RDCopyPainter<56>},
    {"Build up from Right", RDCopyPainter<57>},
    {"Build up from Top", RDCopyPainter<58>},
    {"Build up from Bottom", RDCopyPainter<59>},
    {"Unroll from Left", RDCopyPainter<60>},
    {"Unroll from Right", RDCopyPainter<61>},
    {"Unroll from Top", RDCopyPainter<62>},
    {"Unroll from Bottom", RDCopyPainter<63>},
    {"Slide in from Left", RDCopyPainter<64>},
    {"Slide in from Right", RDCopyPainter<65>},
    {"Slide in from Top", RDCopyPainter<66>},
    {"Slide in from Bottom", RDCopyPainter<67>},
    {"Slide in from Top and Bottom", RDCopyPainter<68>},
    {"Shrink to Top Left", RDCopyPainter<69>},
    {"Shrink to Top Right", RDCopyPainter<70>},
    {"Shrink to Bottom Left", RDCopyPainter<71>},
    {"Shrink to Bottom Right", RDCopyPainter<72>},
    {"Shrink to Center", RDCopyPainter<73>},
    {"Quarters Wipe in to Center", RDCopyPainter<74>},
    {"Quarters Expand to Center", RDCopyPainter<75>},
    {"Quarters Slide in to Center", RDCopyPainter<76>},
    {"Curved Wipe from Left", RDRegionPainter<77>},
    {"Curved Wipe from Right", RDRegionPainter<78>},
    {"Curved Wipe from Top", RDRegionPainter<79>},
    {"Curved Wipe from Bottom", RDRegionPainter<80>},
    {"Bars in from Left", RDRegionPainter<81>},
    {"Bars in from Right", RDRegionPainter<82>},
    {"Bars from Top", RDRegionPainter<83>},
    {"Bars from Bottom", RDRegionPainter<84>},
    {"Bars Left then Right", RDRegionPainter<85>},
    {"Bars Right then Left", RDRegionPainter<86>},
    {"Bars Top then Bottom", RDRegionPainter<87>},
    {"Bars Bottom then Top", RDRegionPainter<88>},
    {"Bars from both Sides", RDRegionPainter<89>},
    {"Bars from Top and Bottom", RDRegionPainter<90>},
    {"Shredded from Left", RDRegionPainter<91>},
    {"Shredded from Right", RDRegionPainter<92>},
    {"Shredded from Top", RDRegionPainter<93>},
    {"Shredded from Bottom", RDRegionPainter<94>},
    {"Shredded from Top and Left", RDRegionPainter<95>},
    {"Shredded from Top and Right", RDRegionPainter<96>},
    {"Shredded from Bottom and Left", RDRegionPainter<97>},
    {"Shredded from Bottom and Right", RDRegionPainter<98>},
    {"Shredded from Horizon and Left", RDRegionPainter<99>},
    {"Shredded from Horizon and Right", RDRegionPainter<100>},
    {"Shredded from Top and Vertical Center", RDRegionPainter<101>},
    {"Shredded from Bottom and Vertical Center", RDRegionPainter<102>},
    {"Shredded to Center", RDRegionPainter<103>},
    {"Shredded from Center", RDRegionPainter<104>},
    {"Shredded in to Horizon", RDRegionPainter<105>},
    {"Shredded in to Vertical Center", RDRegionPainter<106>},
    {"Shredded out from Horizon", RDRegionPainter<107>},
    {"Shredded out from Vertical Center", RDRegionPainter<108>},
    {"Rectangular Shred", RDRegionPainter<109>},
    {"Triangular Shred to Top Left", RDRegionPainter<110>},
    {"Curved Wipe from Top Left", RDRegionPainter<111>},
    {"Curved Wipe from Top Right", RDRegionPainter<112>},
    {"Curved Wipe from Bottom Left", RDRegionPainter<113>},
    {"Curved Wipe from Bottom Right", RDRegionPainter<114>},
    {"Circular Wipe from Center", RDRegionPainter<115>},
    {"Circular Wipe to Center", RDRegionPainter<116>},
    {"Crisscross Wipe from Top Left", RDRegionPainter<117>},
    {"Crisscross Wipe from Top Right", RDRegionPainter<118>},
    {"Crisscross Wipe from Bottom Left", RDRegionPainter<119>},
    {"Crisscross Wipe from Bottom Right", RDRegionPainter<120>},
    {"Crisscross Wipe Bounce from Top Left", RDRegionPainter<121>},
    {"Crisscross Wipe Bounce from Top Right", RDRegionPainter<122>},
    {"Crisscross Wipe Bounce from Bottom Left", RDRegionPainter<123>},
    {"Crisscross Wipe Bounce from Bottom Right", RDRegionPainter<124>},
    {"Crisscross Wipe from Left Right and Top", RDRegionPainter<125>},
    {"Crisscross Wipe from Left Right and Bottom", RDRegionPainter<126>},
    {"Crisscross Wipe from Left Top and Bottom", RDRegionPainter<127>},
    {"Crisscross Wipe from Top Left Right and Bottom", RDRegionPainter<128>},
    {"Crisscross Wipe from Right Top and Bottom", RDRegionPainter<129>},
    {"Crisscross Wipe from Bottom Left Top Right", RDRegionPainter<130>},
    {"Wipe diagonal from Top Left", RDRegionPainter<131>},
    {"Wipe diagonal from Top Right", RDRegionPainter<132>},
    {"Wipe diagonal from Bottom Left", RDRegionPainter<133>},
    {"Wipe diagonal from Bottom Right", RDRegionPainter<134>},
    {"Diagonal Sweep Clockwise", RDRegionPainter<135>},
    {"Diagonal Sweep Counter-Clockwise", RDRegionPainter<136>},
    {"Sweep Clockwise", RDRegionPainter<137>},
    {"Sweep Counter-Clockwise", RDRegionPainter<138>},
    {"Starburst Clockwise from Center", RDRegionPainter<139>},
    {"Rotational Rectangle", RDRegionPainter<140>},
    {"Rotational Star", RDRegionPainter<141>},
    {"Speckled Wipe from Left", RDRegionPainter<142>},
    {"Speckled Wipe from Right", RDRegionPainter<143>},
    {"Speckled Wipe from Top", RDRegionPainter<144>},
    {"Speckled Wipe from Bottom", RDRegionPainter<145>},
    {"Push Left and Slide out", RDCopyPainter<146>},
    {"Push Right and Slide out", RDCopyPainter<147>},
    {"Push up and Slide out", RDCopyPainter<148>},
    {"Push down and Slide out", RDCopyPainter<149>},
    {"Push and Squeeze Left", RDCopyPainter<150>},
    {"Push and Squeeze Right", RDCopyPainter<151>},
    {"Push and Squeeze up", RDCopyPainter<152>},
    {"Push and Squeeze down", RDCopyPainter<153>},
    {"Horizontal Blinds", RDRegionPainter<154>},
    {"Vertical Blinds", RDRegionPainter<155>},
    {"Uneven Blinds from Left", RDRegionPainter<156>},
    {"Uneven Blinds from Right", RDRegionPainter<157>},
    {"Uneven Blinds from Top", RDRegionPainter<158>},
    {"Uneven Blinds from Bottom", RDRegionPainter<159>},
    {"Rectangles from the Left", RDRegionPainter<160>},
    {"Rectangles from the Right", RDRegionPainter<161>},
    {"Rectangles from the Top", RDRegionPainter<162>},
    {"Rectangles from the Bottom", RDRegionPainter<163>},
};

void TRDTransitionPainter::operator()(TCanvas* Canvas, TBitmap*, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor,
                                      int Percent) const {
    switch (FKind) {
    case TKind::None: break;
    case TKind::Copy: RDPaintCopyEffect(FEffect, Canvas, ToBitmap, Rect, DetailFactor, Percent); break;
    case TKind::Region: RDPaintRegionEffect(FEffect, Canvas, ToBitmap, Rect, DetailFactor, Percent); break;
    }
}

static_assert(RDTransitionCount <= 255, "a painter keeps its effect in one byte");

const TEffect* RDTransitionRow(int N) { return N >= 1 && N <= RDTransitionCount ? &RDTransitionList[N - 1] : nullptr; }

TRDTransitionMetrics CalcTransitionMetrics(const TRect& Rect, int DetailFactor, int Percent) {
    TRDTransitionMetrics m;
    m.W = Rect.right - Rect.left;
    m.H = Rect.bottom - Rect.top;
    if (m.W <= 0 || m.H <= 0) return m;
    if (m.W >= m.H) {
        m.Wp = MulDiv(m.W, Percent, 100);
        m.Hp = MulDiv(m.Wp, m.H, m.W);
        m.E = MulDiv(m.W, DetailFactor, 90);
    } else {
        m.Hp = MulDiv(m.H, Percent, 100);
        m.Wp = MulDiv(m.Hp, m.W, m.H);
        m.E = MulDiv(m.H, DetailFactor, 90);
    }
    // Small frames would otherwise get a count of 0, and the painters divide by it.
    m.E = std::max(m.E, 1);
    return m;
}

} // namespace tess

#include <gtest/gtest.h>

#include "uQrCode.h"

namespace pavix {
namespace {

// The pairing code (49 modules, quiet zone 4) in its picture control at the
// usual scales, and the edges: an exact fit, too small a control, no quiet zone.
TEST(QrModuleFit, ModulesAreTheMostWholePixelsThatFitAndTheCodeIsCentred) {
  struct Case {
    int controlSize, symbolModules, quietZone;
    int moduleSize, offset;
  };
  const Case cases[] = {
      {220, 49, 4, 3, 24},                      // 96 DPI: 3.86 pixels a module would be a stretch by a fraction
      {275, 49, 4, 4, 23},                      // 120 DPI
      {330, 49, 4, 5, 22},                      // 144 DPI
      {440, 49, 4, 7, 20},                      // 192 DPI
      {57, 49, 4, 1, 0},                        // exactly one pixel a module
      {113, 49, 4, 1, 28},                      // one pixel short of two
      {114, 49, 4, 2, 0},  {40, 49, 4, 1, -8},  // the quiet zone is cut, the code stays centred
      {98, 49, 0, 2, 0},   {97, 49, 0, 1, 24},
  };
  for (const Case& c : cases) {
    const QrModuleFit fit = FitQrModules(c.controlSize, c.symbolModules, c.quietZone);
    EXPECT_EQ(fit.moduleSize, c.moduleSize) << c.controlSize << " for " << c.symbolModules << "+" << c.quietZone;
    EXPECT_EQ(fit.offset, c.offset) << c.controlSize << " for " << c.symbolModules << "+" << c.quietZone;
    // Whatever the fit, the whole code lands inside the control when it can.
    if (c.controlSize >= c.symbolModules + 2 * c.quietZone) {
      EXPECT_GE(fit.offset, 0);
      EXPECT_LE(fit.offset + fit.moduleSize * (c.symbolModules + 2 * c.quietZone), c.controlSize);
    }
  }
}

}  // namespace
}  // namespace pavix

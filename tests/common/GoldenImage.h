// Compares rendered images with golden PNG files kept beside the tests.
//
// Set CARDENO_UPDATE_GOLDEN=1 to write the goldens from the current rendering instead (look at
// them before committing). On a mismatch the actual image and a difference image are written
// to golden-failures/ in the test's working folder (the build's test folder).
#pragma once

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

struct ImageTolerance {
    int channel = 0;        // largest difference of one colour channel that still counts as equal
    double fraction = 0.0;  // share of pixels that may differ beyond that
};

class GoldenImage {
public:
    using Tolerance = ImageTolerance;

    // Compares `actual` with dataDir/name.png.
    static testing::AssertionResult Matches(const QImage& actual, const QString& dataDir, const QString& name,
                                            Tolerance tolerance = {});
    // Compares two images of the same size; writes both and their difference on failure under
    // the given name.
    static testing::AssertionResult Similar(const QImage& actual, const QImage& expected, const QString& name,
                                            Tolerance tolerance);
    // The share of pixels whose colour channels differ by more than `channel`; 1 when the sizes
    // differ. `diff`, when given, receives an image that marks them.
    static double DifferingFraction(const QImage& a, const QImage& b, int channel, QImage* diff = nullptr);
    // Writes an image next to the other failure output and answers its path.
    static QString WriteFailure(const QImage& image, const QString& fileName);
};

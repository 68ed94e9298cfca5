// The lxprinter tool on the shipped printer descriptions.
#include "common/PrinterModels.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Returns standard output only. On a timeout or a crash it returns a null string and leaves
// *exitCode as the caller set it, so that value must not look like a result.
QString Lxprinter(const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral(LXPRINTER_PATH), QStringList{QStringLiteral("--models"), PrinterModelsFolder()} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return QString();
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(LxPrinterToolTest, InfoAndSetMedia)
{
    // -1 keeps a first run that never finished from passing as exit code 0.
    int code = -1;
    const QString info = Lxprinter({QStringLiteral("info"), kLabelPrinter}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(info.contains(QStringLiteral("model: code 0x5034 flags 0x75 capabilities 0x1f media-kind 0"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("flags: information 0x8800010 extended 0x0")));
    EXPECT_TRUE(info.contains(QStringLiteral("options: supported 0x3 chosen 0x0")));
    // The sizes agree with 300 units to the inch: 62 / 25.4 * 300 = 732.3 and 29 / 25.4 * 300 =
    // 342.5, rounded to 732 and 343.
    EXPECT_TRUE(info.contains(QStringLiteral("tape 274: \"62mm x 29mm\" paper 274 732x343 offsets 18,18")));
    EXPECT_TRUE(info.contains(QStringLiteral("feed 1: margin 35")));
    EXPECT_TRUE(info.contains(QStringLiteral("setting: media 259 orientation 1 width 732 length 1181")));

    const QString set = Lxprinter({QStringLiteral("set-media"), kLabelPrinter, QStringLiteral("--media"),
                                   QStringLiteral("274"), QStringLiteral("--length"), QStringLiteral("800")},
                                  &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(set.contains(QStringLiteral("result: TRUE mask 0x5"))) << qPrintable(set);
    EXPECT_TRUE(set.contains(QStringLiteral("private block: request 0x23 state 0x31 paper 274")));
    // The requested length of 800 does not survive: the setting ends with 343, the length listed
    // for tape 274.
    EXPECT_TRUE(set.contains(QStringLiteral("setting: media 274 orientation 1 width 732 length 343")));

    // An unknown media is refused and the setting stays.
    const QString refused = Lxprinter({QStringLiteral("set-media"), kLabelPrinter, QStringLiteral("--media"),
                                       QStringLiteral("999")},
                                      &code);
    EXPECT_EQ(code, 1);
    // Media 259 is back although the previous run set 274, so a run does not carry its setting
    // over to the next.
    EXPECT_TRUE(refused.contains(QStringLiteral("setting: media 259"))) << qPrintable(refused);
    Lxprinter({QStringLiteral("info"), QStringLiteral("No such printer")}, &code);
    EXPECT_EQ(code, 1);
}

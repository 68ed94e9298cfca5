// One read of a layout file as the program opens it: whether it opened, what it charged the
// text budget, and the messages it showed.
#pragma once

#include "common/MessageRecorder.h"
#include "layout/LxDoc.h"
#include "layout/files/LxTextBudget.h"
#include "platform/LxMessageBox.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

struct TextBudgetRead {
    bool opened = false;
    qint64 charged = 0;
    std::vector<LxMessage> messages;
};

inline TextBudgetRead ReadChargingText(CLxDoc& doc, const QString& path)
{
    TextBudgetRead read;
    MessageRecorder messages;
    EXPECT_TRUE(doc.InitNewDocument(FALSE));
    const qint64 before = LxTextBudget::ChargedInAll();
    read.opened = doc.OnOpenDocument(path) != FALSE;
    read.charged = LxTextBudget::ChargedInAll() - before;
    read.messages = messages.messages;
    return read;
}

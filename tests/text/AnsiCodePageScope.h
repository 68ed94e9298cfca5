// Runs a test under another ANSI code page and puts the old one back when it ends.
#pragma once

#include "platform/LxCodePage.h"

class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(int codePage) : m_saved(LxCodePage::Ansi()) { LxCodePage::SetAnsi(codePage); }
    ~AnsiCodePageScope() { LxCodePage::SetAnsi(m_saved); }
    AnsiCodePageScope(const AnsiCodePageScope&) = delete;
    AnsiCodePageScope& operator=(const AnsiCodePageScope&) = delete;

private:
    int m_saved;
};

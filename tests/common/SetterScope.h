// Sets a production class's bound or wait through its setter for tests while it lives (a
// deadline made short so that a test shows it holds without waiting out the real one), and
// puts the previous one back.
#pragma once

template <typename T>
class SetterScope {
public:
    SetterScope(T (*set)(T), T value) : m_set(set), m_previous(set(value)) {}
    ~SetterScope() { m_set(m_previous); }
    SetterScope(const SetterScope&) = delete;
    SetterScope& operator=(const SetterScope&) = delete;

private:
    T (*m_set)(T);
    T m_previous;
};

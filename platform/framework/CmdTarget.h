// The root of everything that takes commands and private messages: windows, documents,
// views, layout objects, the application. Each class may declare a message map, a static
// table of handlers searched before its base class's table.
//
//   BEGIN_MESSAGE_MAP(CMyView, CView)
//       ON_COMMAND(32771, OnEditThing)
//       ON_UPDATE_COMMAND_UI(32771, OnUpdateEditThing)
//   END_MESSAGE_MAP()
#pragma once

#include "platform/Object.h"
#include "platform/framework/LxWindowMessages.h"

class CCmdTarget;
class CCmdUI;

// One handler call: the command or message with its parameters, and the handler's result.
struct LxMsgCall {
    UINT nID = 0;
    int nCode = 0;
    void* pExtra = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
};

// Calls the handler on the target; FALSE when the handler declined (the _EX forms).
using LxMsgHandler = BOOL (*)(CCmdTarget* target, LxMsgCall& call);

struct LxMsgMapEntry {
    UINT nMessage;  // WM_COMMAND for commands, else the private message; 0 ends the table
    int nCode;      // commands: CN_COMMAND, CN_UPDATE_COMMAND_UI or a control's notification
    UINT nID;       // commands: the first id of the range
    UINT nLastID;
    LxMsgHandler pfn;
};

struct LxMessageMap {
    const LxMessageMap* (*pfnGetBaseMap)();  // null at the root
    const LxMsgMapEntry* lpEntries;
};

// Filled instead of calling the handler when routing only asks who would handle a command.
struct LxCmdHandlerInfo {
    CCmdTarget* pTarget = nullptr;
    const LxMsgMapEntry* pEntry = nullptr;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
    CCmdTarget(const CCmdTarget&) = default;
    CCmdTarget& operator=(const CCmdTarget&) = default;

    // Offers a command (nCode CN_COMMAND or a control notification) or its update
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) to this target's message map. With
    // pHandlerInfo the handler is not called: the info names it. TRUE when handled. Derived
    // classes route further (view, document, frame, application).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, LxCmdHandlerInfo* pHandlerInfo);

    // Runs the map's handler of a private message; FALSE when the map has none.
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The entry of this class's map (or a base's) for the message, code and id; null when none.
    const LxMsgMapEntry* FindMessageEntry(UINT message, int nCode, UINT nID) const;

protected:
    static const LxMessageMap* GetThisMessageMap();
    virtual const LxMessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const LxMessageMap* GetThisMessageMap();             \
    const LxMessageMap* GetMessageMap() const override;

// The handlers are reached through ThisClass, so they may be private and virtual.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const LxMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const LxMessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                   \
        using ThisClass = theClass;                                                     \
        using TheBaseClass = baseClass;                                                 \
        static const LxMsgMapEntry lxMessageEntries[] = {

#define END_MESSAGE_MAP()                                                                   \
        {0, 0, 0, 0, nullptr}};                                                            \
        static const LxMessageMap lxMessageMap = {&TheBaseClass::GetThisMessageMap,         \
                                                  lxMessageEntries};                        \
        return &lxMessageMap;                                                              \
    }

#define LX_MSG_TARGET static_cast<ThisClass*>(lxTarget)

// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                             \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id),                                             \
     [](CCmdTarget* lxTarget, LxMsgCall&) -> BOOL { LX_MSG_TARGET->memberFxn(); return TRUE; }},

// BOOL memberFxn(UINT id): FALSE lets routing go on.
#define ON_COMMAND_EX(id, memberFxn)                                                          \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(id),                                             \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL { return LX_MSG_TARGET->memberFxn(c.nID); }},

// void memberFxn(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                               \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast),                                         \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL { LX_MSG_TARGET->memberFxn(c.nID); return TRUE; }},

// BOOL memberFxn(UINT id)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                            \
    {WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast),                                         \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL { return LX_MSG_TARGET->memberFxn(c.nID); }},

// void memberFxn(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(id),                                   \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL {                                         \
         LX_MSG_TARGET->memberFxn(static_cast<CCmdUI*>(c.pExtra));                            \
         return TRUE;                                                                         \
     }},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                     \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, UINT(id), UINT(idLast),                               \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL {                                         \
         LX_MSG_TARGET->memberFxn(static_cast<CCmdUI*>(c.pExtra));                            \
         return TRUE;                                                                         \
     }},

// A control's notification: void memberFxn()
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                \
    {WM_COMMAND, int(wNotifyCode), UINT(id), UINT(id),                                       \
     [](CCmdTarget* lxTarget, LxMsgCall&) -> BOOL { LX_MSG_TARGET->memberFxn(); return TRUE; }},

// void memberFxn(UINT id)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                  \
    {WM_COMMAND, int(wNotifyCode), UINT(id), UINT(idLast),                                   \
     [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL { LX_MSG_TARGET->memberFxn(c.nID); return TRUE; }},

// A private message: LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                        \
    {UINT(message), 0, 0, 0, [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL {                 \
         c.result = LX_MSG_TARGET->memberFxn(c.wParam, c.lParam);                             \
         return TRUE;                                                                         \
     }},

// A message posted to the application: void memberFxn(WPARAM, LPARAM)
#define ON_THREAD_MESSAGE(message, memberFxn)                                                 \
    {UINT(message), 0, 0, 0, [](CCmdTarget* lxTarget, LxMsgCall& c) -> BOOL {                 \
         LX_MSG_TARGET->memberFxn(c.wParam, c.lParam);                                        \
         return TRUE;                                                                         \
     }},

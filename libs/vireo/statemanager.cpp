// The state manager and its event tape. A tape record is the state name (32 bytes,
// zero-padded), whatever the save hook writes, and the record's own start offset (4 bytes,
// little-endian), so the tape can be walked backwards from any record boundary.
#include "vireo/statemanager.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/file.h"
#include "vireo/log.h"
#include "vireo/qmem.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <cstring>

namespace {

void PutLE32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)((v >> 8) & 0xFF);
    p[2] = (unsigned char)((v >> 16) & 0xFF);
    p[3] = (unsigned char)((v >> 24) & 0xFF);
}

uint32_t GetLE32(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

} // namespace

QStateManager::QStateManager(QWindow *parent, const QRect &r, const char *tapeName)
    : QWindow(parent, r.x, r.y, r.width, r.height),
      curState(nullptr), globalState(nullptr), states(nullptr), capacity(MAX_STATES),
      stateCount(0), loadProc(nullptr), saveProc(nullptr), tape(nullptr), recordCount(0),
      currentRecord(0)
{
    states = (QState **)QCalloc(sizeof(QState *) * capacity);
    if (!states)
        capacity = 0;
    Create();

    // The recorder buttons live on the root window; Paint lays them out over this window.
    QWindow *root = (qapp && qapp->GetShell()) ? (QWindow *)qapp->GetShell() : parent;
    QRect br(0, 0, 100, 10);
    playButton = new QButton(root, br, "$PLAY");
    rewindButton = new QButton(root, br, "$REWIND");
    forwardButton = new QButton(root, br, "$FORWARD");
    reverseButton = new QButton(root, br, "$REVERSE");

    tape = new QFile(tapeName, WRITE_UPDATE);
    if (!tape->IsOpen())
        QError("Can't open VCR file\n");
}

QStateManager::~QStateManager()
{
    delete playButton;
    delete rewindButton;
    delete forwardButton;
    delete reverseButton;
    delete tape;
    QFree(states);
}

QButton *QStateManager::GetButton(int i) const
{
    switch (i) {
    case 0: return playButton;
    case 1: return rewindButton;
    case 2: return forwardButton;
    case 3: return reverseButton;
    }
    return nullptr;
}

void QStateManager::Paint(QRect *)
{
    QButton *order[4] = {rewindButton, reverseButton, playButton, forwardButton};
    int cw = rect.width / 4;
    for (int i = 0; i < 4; i++) {
        QButton *b = order[i];
        if (!b)
            continue;
        // Moving or sizing a created widget asks for repaints, which come back here: only
        // touch the geometry when it really changes.
        QRect cur;
        b->GetRect(cur);
        if (cur.x != rect.x + i * cw || cur.y != rect.y)
            b->Move(rect.x + i * cw, rect.y);
        if (cur.width != cw || cur.height != rect.height)
            b->Size(cw, rect.height);
        b->Paint(nullptr);
    }
}

bool QStateManager::AddState(QState *state)
{
    if (!state || stateCount >= capacity)
        return false;
    states[stateCount++] = state;
    return true;
}

QState *QStateManager::FindState(const char *name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < stateCount; i++)
        if (states[i] && states[i]->name && strcmp(states[i]->name, name) == 0)
            return states[i];
    return nullptr;
}

void QStateManager::SetState(QState *state, bool noRecord)
{
    if (curState && curState->leave)
        curState->leave(curState);
    curState = state;
    if (curState && curState->enter)
        curState->enter(curState);
    if (!noRecord)
        Record();
}

void QStateManager::Record()
{
    if (!curState || !tape || !tape->IsOpen())
        return;
    int32_t start = tape->Tell();
    char name[QSTATE_RECORD_NAME];
    memset(name, 0, sizeof(name));
    if (curState->name)
        strncpy(name, curState->name, QSTATE_NAME);
    tape->Write(name, sizeof(name));
    if (saveProc)
        saveProc(tape);
    unsigned char off[4];
    PutLE32(off, (uint32_t)start);
    tape->Write(off, 4);
    recordCount = recordCount + 1;
    currentRecord = recordCount;
}

bool QStateManager::Playback(bool stay)
{
    if (!tape || !tape->IsOpen())
        return false;
    int32_t start = tape->Tell();
    tape->Seek(start, 0); // a read straight after a write needs a seek in between
    // A short read leaves the rest of the name zero, so what was read is the name.
    char name[QSTATE_RECORD_NAME + 1];
    memset(name, 0, sizeof(name));
    tape->Read(name, QSTATE_RECORD_NAME);
    QState *state = FindState(name);
    if (!state) {
        QError("State '%s' was not found in this application.", name);
        // Stay on the record boundary so the tape can still be stepped through.
        tape->Seek(start, 0);
        return false;
    }
    if (loadProc)
        loadProc(tape);
    if (stay) {
        tape->Seek(start, 0);
    } else {
        tape->Seek(4, 2);
        recordCount++;
    }
    curState = state;
    if (state->enter)
        state->enter(state);
    if (state->start)
        state->start(state);
    // The effect managers and the gel list hold nothing in this system: running them until
    // idle is immediate.
    QDebug("new pos=%d\n", (int)tape->Tell());
    return true;
}

void QStateManager::StepBack()
{
    if (!tape || !tape->IsOpen())
        return;
    for (int i = 0; i < 2; i++) {
        int32_t pos = tape->Tell();
        if (pos < 4)
            continue;
        unsigned char off[4];
        tape->Seek(pos - 4, 0);
        if (tape->Read(off, 4) != 4) {
            tape->Seek(pos, 0);
            continue;
        }
        uint32_t start = GetLE32(off);
        // A damaged tape could point anywhere: only ever move backwards.
        if (start >= (uint32_t)pos) {
            tape->Seek(pos, 0);
            QWarn("QStateManager: bad record offset %u on tape", start);
            return;
        }
        tape->Seek((int32_t)start, 0);
        recordCount--;
    }
    Playback(false);
}

void QStateManager::StepForward()
{
    if (!tape || !tape->IsOpen())
        return;
    if (tape->Tell() < tape->GetSize())
        Playback(false);
}

bool QStateManager::HandleEvent(QEvent *event)
{
    if (!event)
        return false;
    if (event->type == EV_NOTIFY && event->target) {
        if (event->target == reverseButton) {
            QDebug("Reverse 1 frame\n");
            StepBack();
        } else if (event->target == playButton) {
            StepForward();
        }
    }
    bool handled = false;
    if (globalState && globalState->event)
        handled = globalState->event(event);
    if (!handled && curState && curState->event)
        handled = curState->event(event);
    return handled;
}

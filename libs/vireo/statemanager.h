// The state manager: keeps the program's current state (a named set of event hooks), records
// every state change on the tape "temptape.vcr" and offers recorder buttons to step back and
// forward through the recorded states.
#ifndef VIREO_STATEMANAGER_H
#define VIREO_STATEMANAGER_H

#include "vireo/window.h"

class QButton;
class QFile;
struct QEvent;
struct QState;

typedef bool (*QStateEventProc)(QEvent *event);
typedef void (*QStateProc)(QState *state);

// Characters of a state name kept on tape (the record field is one byte longer).
const int QSTATE_NAME = 31;
const int QSTATE_RECORD_NAME = 32;

// A program state: optional hooks and a name.
struct QState
{
    QStateEventProc event;
    QStateProc start;
    QStateProc enter;
    QStateProc leave;
    const char *name;
};

// Hooks that add data to each tape record; they get the tape file.
typedef void (*QTapeProc)(QFile *tape);

class QStateManager : public QWindow
{
public:
    static const int MAX_STATES = 100;

    // Builds the window, the four recorder buttons (on the root window) and opens the tape.
    QStateManager(QWindow *parent, const QRect &r, const char *tapeName = "temptape.vcr");
    ~QStateManager() override;
    const char *ClassName() const override { return "statemanager"; }
    // Lays the recorder buttons out in four columns and repaints them.
    void Paint(QRect *area) override;

    // Adds a state to the list the tape is played back against; false when full.
    bool AddState(QState *state);
    QState *FindState(const char *name) const;
    void SetGlobalState(QState *state) { globalState = state; }
    QState *GetGlobalState() const { return globalState; }
    // Leaves the current state, enters the new one and, unless noRecord, records it.
    void SetState(QState *state, bool noRecord = false);
    QState *GetState() const { return curState; }
    void Record();
    // Enters the state recorded at the tape position; with stay the position is kept.
    bool Playback(bool stay);
    void StepBack();
    void StepForward();
    // Recorder button clicks, then the global state's handler, then the current state's.
    bool HandleEvent(QEvent *event);

    void SetTapeHooks(QTapeProc load, QTapeProc save)
    {
        loadProc = load;
        saveProc = save;
    }
    int GetRecordCount() const { return recordCount; }
    int GetCurrentRecord() const { return currentRecord; }
    QFile *GetTape() const { return tape; }
    QButton *GetButton(int i) const; // 0 play, 1 rewind, 2 forward, 3 reverse

protected:
    QState *curState;
    QState *globalState;
    QState **states;
    int capacity;
    int stateCount;
    QButton *playButton;
    QButton *rewindButton;
    QButton *forwardButton;
    QButton *reverseButton;
    QTapeProc loadProc;
    QTapeProc saveProc;
    QFile *tape;
    int recordCount;
    int currentRecord;
};

#endif

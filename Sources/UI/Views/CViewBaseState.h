// CViewBaseState: the view level of named states, the looks and attribute glides they morph
// through, and the view commands. Owns the view's CViewStateData; user-interface thread.
#pragma once

#include "UI/Views/CViewBasePlacement.h"
#include "UI/Views/CViewStateData.h"

namespace qlx {

class CViewBaseState : public CViewBasePlacement {
public:
    ~CViewBaseState() override;

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;

    // The UI clock of the morphs, seconds.
    virtual double getCurrentTime() = 0;
    // "set-state", "timer" (one animation step), "unset-state".
    [[nodiscard]] virtual CErrorChain* onSetState(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onTimer();
    // One step of the running morphs; "state-ready" once the last has ended. isMoving: some still run.
    [[nodiscard]] CErrorChain* stepMorphs(bool& isMoving);
    bool isMorphing() const;
    [[nodiscard]] virtual CErrorChain* onUnsetState(CAttrMap& parameters);

    CViewStateData* getStateData();
    CViewStateData* findStateData() const { return mStateData; }

    // States: names separated by blanks; with isImmediate nothing morphs.
    [[nodiscard]] CErrorChain* setState(const CFlexString& names, bool isImmediate);
    [[nodiscard]] CErrorChain* unsetState(const CFlexString& names, bool isImmediate);
    [[nodiscard]] CErrorChain* toggleState(const CFlexString& name, bool isImmediate);
    [[nodiscard]] CErrorChain* applyStates(bool isImmediate);
    bool isStateActive(const CFlexString& name) const;

    [[nodiscard]] CErrorChain* registerViewState(const CFlexString& name, CViewState* state);
    void unregisterViewState(const CFlexString& name);
    [[nodiscard]] CErrorChain* addViewState(CViewState* state, CAttrMap& definition);

    // Morphs.
    [[nodiscard]] CErrorChain* startStateMorph(const CStringTriple& look, double morphDuration);
    void stepMorph();
    double getMorphValue(double a, double b, double startTime, double endTime);
    [[nodiscard]] CErrorChain* startAttrMorph(CAttrMorph& morph, const CFlexString& attrName, const CFlexString& text,
                                              double duration);
    [[nodiscard]] CErrorChain* stepAttrMorphs();
    [[nodiscard]] CErrorChain* stepAttrMorph(CAttrMorph& morph);

    // Commands: those registered for the event, in registration order; parameters may be null.
    [[nodiscard]] CErrorChain* runCommand(const CFlexString& eventName, CAttrMap* parameters);
    void addCommand(const CFlexString& eventName, CViewCommand* command);
    void removeCommand(const CFlexString& eventName, CViewCommand* command);

    CViewStateData* mStateData = nullptr; // owned

private:
    // Subscribes to the window's "render" with "timer", or runs "state-ready" when nothing moves.
    [[nodiscard]] CErrorChain* followMorphs(bool isMoving);
    [[nodiscard]] CErrorChain* runOneCommand(CViewCommand& command, CAttrMap* parameters);
    const CFlexString& getWindowPath() const;
};

} // namespace qlx

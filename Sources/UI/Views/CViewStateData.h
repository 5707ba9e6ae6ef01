// CViewStateData: a view's states, looks, morphs and commands; owned by the view, made on first use.
// User-interface thread; the drawing threads read the looks and the morph progress during a pass.
#pragma once

#include "Core/Objects/CAttrMap.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CTreeMap.h"

namespace qlx {

class CViewCommand;
class CViewState;

// A look: the key of the active states ("hover pushed"), the colour state and the image-set range.
struct CStringTriple {
    CFlexString stateKey;
    CFlexString colorState;
    CFlexString imageSetRange;

    void assign(const CStringTriple& other)
    {
        stateKey = other.stateKey;
        colorState = other.colorState;
        imageSetRange = other.imageSetRange;
    }
};

// A glide of one numeric attribute ("opacity", "width", "height") toward its new value.
struct CAttrMorph {
    CFlexString attrName;
    double shownValue = 0;
    bool isDone = true;
    bool isPercent = false;       // values are written as text with "%"
    bool isTargetPercent = false;
    double fromValue = 0;
    double toValue = 0;
    double startTime = 0; // UI clock, seconds
    double endTime = 0;
};

struct CViewStateData : public CPooled {
    CTreeMap<CFlexString, CInlineArray<CViewCommand*>> commands; // by event name; children, not owned
    CTreeMap<CFlexString, bool> activeStates;
    CStringTriple initialLook;
    CAttrMap baseValues; // the view's own text of every attribute a state defines
    bool isStateMorphing = false;
    bool isAttrMorphing = false;
    CStringTriple currentLook;
    double morphProgress = 0; // eased, 0..1 from currentLook to targetLook
    CStringTriple targetLook;
    CStringTriple nextLook;
    double morphDuration = 0; // seconds
    double morphStart = 0;
    double morphEnd = 0;
    CAttrMorph opacityMorph;
    CAttrMorph widthMorph;
    CAttrMorph heightMorph;
    CTreeMap<CFlexString, CViewState*> stateObjects; // children, not owned
};

} // namespace qlx

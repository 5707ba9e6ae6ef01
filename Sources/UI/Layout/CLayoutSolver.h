// The reactive expression network that holds every position and size of one window's layout. Each
// variable is a constant or follows its postfix expression; when a value changes, everything that
// reads it is evaluated again at once, depth first, and the owner of each changed variable is put on
// the changed-areas queue. The solver also keeps the four area queues of the layout pass.
//
// Created and destroyed by the root area of a window; used on the user-interface thread only.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "UI/Layout/CAreaQueue.h"
#include "UI/Layout/CLayoutExpr.h"
#include "UI/Layout/CLayoutVariable.h"

#include <cstddef>
#include <cstdint>

namespace qlx {

class CViewArea;

class CLayoutSolver : public CPooled {
public:
    static constexpr int32_t kPageShift = 11;
    static constexpr int32_t kPageSlotCount = 1 << kPageShift; // variables per page
    // Deeper propagations are cut and logged ("Too many recursions (level %i)").
    static constexpr int32_t kMaxLevel = 200;

    CLayoutSolver();
    ~CLayoutSolver();
    CLayoutSolver(const CLayoutSolver&) = delete;
    CLayoutSolver& operator=(const CLayoutSolver&) = delete;

    // Constants: the index of the first pool entry within 1e-4 relative of x, else of x appended.
    int32_t addConstant(double x);
    double getConstant(int32_t index) const { return mConstants[index]; }
    int getConstantCount() const { return mConstants.count(); }

    // Variables. Ids are handed out from new pages lowest first, freed ids again last-freed first.
    int32_t createVariable(CViewArea* owner, CLayoutVariable** record);
    // Readers of the variable keep their present values as constants.
    void deleteVariable(int32_t id);
    // Installs code and evaluates it at once; the code the variable has already costs nothing.
    void setExpression(int32_t id, const CLayoutExpr& code);
    // setExpression(id, code) where code is the code model was given last: its stored form is
    // copied instead of found again (the children of an inline row take the same place codes).
    void copyExpression(int32_t id, int32_t model, const CLayoutExpr& code);
    // Makes the variable the constant x.
    void setValue(int32_t id, double x);
    // Makes the variable a constant that keeps its value; nothing is assigned or queued.
    void makeConstant(int32_t id);
    const CLayoutVariable& getVariable(int32_t id) const { return *valueRecord(id); }
    double getValue(int32_t id) const { return valueRecord(id)->mValue; }
    // The code as it was given; empty for a constant.
    CLayoutExpr getCode(int32_t id) const;
    CViewArea* getOwner(int32_t id) const
    {
        const int32_t index = links(id)->ownerIndex;
        return index >= 0 ? mAreas[index] : nullptr;
    }
    // Ids of the variables whose code reads this one.
    const CLayoutReaderList& getDependents(int32_t id) const { return links(id)->dependents; }
    int32_t getVariableCapacity() const { return mVariableCapacity; }

    // The steps of the network: assigns x at the given level and propagates it; evaluates the code of
    // id and assigns the result at level + 1; links (or unlinks) id to the variables its code reads.
    void assignValue(int32_t id, double x, int32_t level);
    void evaluate(int32_t id, int32_t level);
    void linkDependencies(int32_t id, bool remove);

    // Areas. Each area of the window has an index (freed indices are handed out again); the solver
    // keeps its places in the live queues by that index, so that queueing the owner of a changed
    // variable reads a dense array instead of the area.
    int32_t addArea(CViewArea* area);
    // Frees the index; the area leaves the live queues.
    void removeArea(int32_t index);

    // Queues. An area enters a queue at most once; the same call again does nothing.
    void queueChangedArea(CViewArea* area) { queueArea(queueChanged, area); }
    void queueCompactSizeUpdate(CViewArea* area) { queueArea(queueCompactSize, area); }
    // Returns the area's position in the redraw queue.
    int32_t queueRedrawArea(CViewArea* area) { return queueArea(queueRedraw, area); }
    int32_t queueArea(EAreaQueue kind, CViewArea* area);
    // Whether the queue exists and holds an area.
    bool hasQueued(EAreaQueue kind) const { return mQueues[kind] && !mQueues[kind]->isEmpty(); }
    const CAreaQueue* getQueue(EAreaQueue kind) const { return mQueues[kind]; }
    // Detaches the queue (null when there is none): areas queued from now on go to a new one. The
    // caller owns the batch and deletes it; the areas in it may be queued again at once.
    CAreaQueue* takeQueue(EAreaQueue kind);
    // Takes the area out of the four live queues.
    void removeFromQueues(CViewArea* area);

private:
    // A page holds the records of kPageSlotCount ids in two arrays, at these offsets from its
    // cache-line aligned start. Its slots are written first when their ids are handed out, so a new
    // page costs only the memory its variables use.
    static constexpr std::size_t kLinksOffset = 0;
    static constexpr std::size_t kValuesOffset = kLinksOffset + kPageSlotCount * sizeof(CLayoutVariableLinks);
    static constexpr std::size_t kPageBytes = kValuesOffset + kPageSlotCount * sizeof(CLayoutVariable);
    static constexpr std::size_t kCacheLine = 64;

    // The records of an id from createVariable.
    template <class T>
    T* pageArray(int32_t id, std::size_t offset) const
    {
        return inPage<T>(pageOf(id), id, offset);
    }
    char* pageOf(int32_t id) const { return mPages.data()[id >> kPageShift]; }
    // A record of id in its page, for callers that want both of its records.
    template <class T>
    static T* inPage(char* page, int32_t id, std::size_t offset)
    {
        return reinterpret_cast<T*>(page + offset) + (id & (kPageSlotCount - 1));
    }
    CLayoutVariable* valueRecord(int32_t id) const { return pageArray<CLayoutVariable>(id, kValuesOffset); }
    CLayoutVariableLinks* links(int32_t id) const { return pageArray<CLayoutVariableLinks>(id, kLinksOffset); }
    bool isValidId(int32_t id) const { return id >= 0 && id < mVariableCapacity; }
    // Whether the slot was ever handed out (its links are written); the others hold value 0.
    bool isHandedOut(int32_t id) const { return id >= 0 && id < mFreshId; }
    void addPage();
    // Adds id to the readers of source, or takes it out.
    void linkSource(int32_t source, int32_t id, bool remove);
    static void addReader(CLayoutReaderList& readers, int32_t id);
    // Links id to the variables that the stored words of a well-formed code push, or unlinks it.
    void linkWordSources(const int32_t* words, int count, int32_t id, bool remove);
    void assign(int32_t id, double x, int32_t level);
    // Runs the codes of the readers of a variable that changed at that level, in the order linked.
    void evaluateReaders(const CLayoutReaderList& readers, int32_t level);
    void logCutPropagation(int32_t level);
    // Queues the area with that index: it is most often queued already, which is told inline.
    int32_t queueAreaAt(EAreaQueue kind, int32_t areaIndex)
    {
        const SQueueMark& mark = mQueueMarks[kind].data()[areaIndex];
        return isQueued(mark, kind) ? mark.position : addToQueue(kind, areaIndex);
    }
    int32_t addToQueue(EAreaQueue kind, int32_t areaIndex);
    // The area's index, -1 for null.
    static int32_t areaIndexOf(const CViewArea* area);
    // Puts the words of code into words (room for its length; wordCount of them) and returns whether
    // it is well formed: every operand in range, nothing read below the stack, one value left, each
    // opMaxN count a constant pushed right before it. That stays so while the code does (the pool and
    // the ids only grow), so such a code runs without checks. onPush(operand, isVar) and onOp(op) see
    // each push and op in order, up to the first fault; an op only when the stack holds what it reads.
    template <class OnPush, class OnOp>
    bool compactForm(const CLayoutExpr& code, int32_t* words, int& wordCount, OnPush&& onPush, OnOp&& onOp);
    // Puts the ints of code into mScratch as they are.
    void keepAsGiven(const CLayoutExpr& code);
    // The form code is stored in, in mScratch; returns whether that is the flagged, well-formed one.
    bool storedForm(const CLayoutExpr& code);
    // Stores the form in mScratch.
    void store(CLayoutCodeList& stored, bool isWellFormed);
    // setExpression for a variable without code.
    void setFirstExpression(int32_t id, const CLayoutExpr& code);
    // Whether the stored code is the one given, whose stored form is in mScratch.
    bool isStoredCode(const CLayoutCodeList& stored, bool isWellFormed, const CLayoutExpr& code) const;
    // Runs a code kept as given; returns whether exactly one value is left, in result.
    bool run(const int32_t* codes, int length, double& result);
    // Runs the code of id; false for a constant or a code that assigns nothing.
    bool runCode(int32_t id, double& result);
    // Runs the stored words of a well-formed code.
    double runWellFormed(const int32_t* words, int count);

    // Numbers looked up lately, by a hash of their bits, with the pool index found for each.
    static constexpr int kConstantMemoBits = 6;
    struct SConstantMemo {
        uint64_t bits = 0;
        int32_t index = -1;
    };

    // An area's place in one live queue: valid while its serial is the queue's (taking a queue
    // moves its serial on, which leaves every place in it at once).
    struct SQueueMark {
        uint32_t serial = 0;
        int32_t position = -1;
    };
    bool isQueued(const SQueueMark& mark, EAreaQueue kind) const { return mark.serial == mQueueSerials[kind]; }

    CInlineArray<double> mConstants;
    SConstantMemo mConstantMemo[1 << kConstantMemoBits];
    int32_t mFreeHead = -1;
    CAreaQueue* mQueues[kAreaQueueCount] = {};
    uint32_t mQueueSerials[kAreaQueueCount] = {1, 1, 1, 1};
    CInlineArray<CViewArea*> mAreas;   // by index; null when free
    CInlineArray<SQueueMark> mQueueMarks[kAreaQueueCount]; // by area index, one array per queue
    CInlineArray<int32_t> mFreeAreaIndices;
    CInlineArray<double> mStack; // grows with the longest code, never overrun
    CInlineArray<int32_t> mScratch; // the stored form of the code being set: mScratchCount ints
    int mScratchCount = 0;
    int32_t mVariableCapacity = 0;
    int32_t mFreshId = 0; // the lowest id of the newest page not handed out yet
    CInlineArray<char*> mPages;      // cache-line aligned starts
    CInlineArray<void*> mPageBlocks; // the pooled blocks they lie in
};

} // namespace qlx

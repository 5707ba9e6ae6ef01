#include "UI/Layout/CLayoutSolver.h"

#include "Core/Errors/DebugLog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace qlx {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
constexpr int kInitialStackDepth = 256;

// Values each op takes from the stack; the push codes take none, nor do unknown codes (skipped).
constexpr int8_t kOperandCount[] = {0, 2, 3, 1, 1, 2, 1, 2, 3, 2, 2, 2, 1, 0};
constexpr int32_t kOpCount = int32_t(sizeof kOperandCount);

// Two values count as one when they differ by no more than 2^-52 of their magnitudes.
bool isSameValue(double a, double b) { return (std::fabs(a) + std::fabs(b)) * kEpsilon >= std::fabs(a - b); }

// The values opMaxN takes below its count value x when top is the index of x; -1 when that reads
// below the stack. A negative count is never built; it counts as 0.
int maxNCount(double x, int top)
{
    const double rounded = roundHalfAwayDouble(x);
    return rounded >= 1 && rounded <= top ? int(rounded) : rounded > top ? -1 : 0;
}

// Applies an op other than the pushes to a stack that holds what it reads; returns the new index of
// the top value. Unknown codes change nothing.
[[gnu::always_inline]] inline int applyOp(int32_t op, double* stack, int top)
{
    switch (op) {
    case opDiv: stack[top - 1] = stack[top - 1] / stack[top]; return top - 1;
    case opDivOrKeep: {
        const double a = stack[top - 2], b = stack[top - 1], c = stack[top];
        stack[top - 2] = 0.0001 * std::fabs(b) >= std::fabs(b) ? c : a / b;
        return top - 2;
    }
    case opHalf: stack[top] *= 0.5; return top;
    case opFloor: stack[top] = std::floor(stack[top]); return top;
    case opMax: stack[top - 1] = stack[top - 1] > stack[top] ? stack[top - 1] : stack[top]; return top - 1;
    case opMaxN: {
        const int count = maxNCount(stack[top], top);
        if (count == 0) {
            stack[top] = 0;
            return top;
        }
        double largest = -1e20;
        for (int value = top - count; value < top; ++value)
            if (stack[value] > largest)
                largest = stack[value];
        stack[top - count] = largest;
        return top - count;
    }
    case opMin: stack[top - 1] = stack[top - 1] < stack[top] ? stack[top - 1] : stack[top]; return top - 1;
    case opClamp: {
        const double x = stack[top - 2], lo = stack[top - 1], hi = stack[top];
        const double raised = x > lo ? x : lo;
        stack[top - 2] = raised < hi ? raised : hi;
        return top - 2;
    }
    case opSub: stack[top - 1] = stack[top - 1] - stack[top]; return top - 1;
    case opMul: stack[top - 1] = stack[top - 1] * stack[top]; return top - 1;
    case opAdd: stack[top - 1] = stack[top - 1] + stack[top]; return top - 1;
    case opRound: stack[top] = roundHalfAwayDouble(stack[top]); return top;
    default: return top;
    }
}

} // namespace

static_assert(sizeof(CLayoutVariableLinks) == 128, "a variable's links fill two cache lines");

CLayoutSolver::CLayoutSolver() { mStack.setCount(kInitialStackDepth); }

CLayoutSolver::~CLayoutSolver()
{
    for (int page = 0; page < mPages.count(); ++page) {
        const int32_t firstId = page * kPageSlotCount;
        for (int32_t id = firstId; id < firstId + kPageSlotCount; ++id)
            links(id)->~CLayoutVariableLinks();
        freeBlock(mPageBlocks[page]);
    }
    for (CAreaQueue* queue : mQueues)
        delete queue;
}

int32_t CLayoutSolver::addConstant(double x)
{
    // The pool only grows, so the entry found for a number stays the first match for it: the same
    // number again (the builders ask for the same counts and lengths over and over) needs no search.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    SConstantMemo& memo = mConstantMemo[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kConstantMemoBits)];
    if (memo.index >= 0 && memo.bits == bits)
        return memo.index;
    int32_t found = -1;
    for (int index = 0; index < mConstants.count() && found < 0; ++index) {
        const double entry = mConstants[index];
        if ((std::fabs(entry) + std::fabs(x)) * 0.0001 >= std::fabs(entry - x))
            found = index;
    }
    if (found < 0) {
        mConstants.append(x);
        found = mConstants.count() - 1;
    }
    if (!std::isnan(x)) // a NaN matches no entry, not even itself: it is appended each time
        memo = {bits, found};
    return found;
}

void CLayoutSolver::addPage()
{
    void* block = poolAlloc(kPageBytes + kCacheLine);
    char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + kCacheLine - 1) & ~(kCacheLine - 1));
    mPageBlocks.append(block);
    mPages.append(start);
    const int32_t firstId = mVariableCapacity;
    mVariableCapacity = mPages.count() * kPageSlotCount;
    for (int32_t id = firstId; id < mVariableCapacity; ++id) {
        new (links(id)) CLayoutVariableLinks;
        new (valueRecord(id)) CLayoutVariable;
        *nextFree(id) = id + 1 < mVariableCapacity ? id + 1 : -1;
    }
    mFreeHead = firstId;
}

int32_t CLayoutSolver::createVariable(CViewArea* owner, CLayoutVariable** outRecord)
{
    if (mFreeHead < 0)
        addPage();
    const int32_t id = mFreeHead;
    mFreeHead = *nextFree(id);
    links(id)->code.clear();
    links(id)->dependents.clear();
    links(id)->ownerIndex = areaIndexOf(owner);
    CLayoutVariable* variable = valueRecord(id);
    variable->mValue = 0;
    if (outRecord)
        *outRecord = variable;
    return id;
}

void CLayoutSolver::deleteVariable(int32_t id)
{
    if (!isValidId(id))
        return;
    // Readers become constants; unlinking them from their other sources too leaves no stale links.
    // Each unlinking takes the reader out of this list.
    CLayoutReaderList& readers = links(id)->dependents;
    while (!readers.isEmpty()) {
        const int count = readers.count();
        makeConstant(readers.at(count - 1));
        if (readers.count() == count) // never linked through a code (cannot happen): drop it
            readers.removeAt(count - 1);
    }
    linkDependencies(id, true);
    // Dropping the buffers of a freed slot keeps deleted variables from holding pooled blocks.
    readers.release();
    links(id)->code.release();
    links(id)->ownerIndex = -1;
    valueRecord(id)->mValue = 0;
    *nextFree(id) = mFreeHead;
    mFreeHead = id;
}

void CLayoutSolver::setExpression(int32_t id, const CLayoutExpr& code)
{
    CLayoutCodeList& current = links(id)->code;
    if (!current.isEmpty() && current.equals(code.codes(), code.length()))
        return;
    linkDependencies(id, true);
    current.assign(code.codes(), code.length());
    links(id)->isWellFormed = false; // until its first run shows otherwise
    linkDependencies(id, false);
    evaluate(id, 0);
}

void CLayoutSolver::setValue(int32_t id, double x)
{
    makeConstant(id);
    assignValue(id, x, 0);
}

void CLayoutSolver::makeConstant(int32_t id)
{
    linkDependencies(id, true);
    links(id)->code.clear();
}

void CLayoutSolver::linkDependencies(int32_t id, bool remove)
{
    // A variable is linked to a source exactly while its code reads it. So an add needs no search of
    // the source's list (for the scale variable it holds every scaled length of the window): while the
    // code is linked nothing else links to its sources, and a source read twice already ends with id.
    // The one entry to remove is most often among the latest.
    const CLayoutCodeList& code = links(id)->code;
    const int32_t* codes = code.data();
    const int length = code.count();
    for (int index = 0; index + 1 < length; ++index) {
        const int32_t op = codes[index];
        if (op != opPushConst && op != opPushVar)
            continue;
        const int32_t source = codes[++index];
        if (op == opPushConst || !isValidId(source))
            continue;
        CLayoutReaderList& readers = links(source)->dependents;
        if (!remove) {
            if (readers.isEmpty() || readers.at(readers.count() - 1) != id)
                readers.append(id);
            continue;
        }
        const int32_t* entries = std::as_const(readers).data();
        for (int position = readers.count() - 1; position >= 0; --position)
            if (entries[position] == id) {
                readers.removeAt(position);
                break;
            }
    }
}

bool CLayoutSolver::run(const int32_t* codes, int length, double& result, bool& isWellFormed)
{
    // Every op pushes at most one value, so the code's length bounds the depth it needs.
    if (length > mStack.count())
        mStack.setCount(length);
    double* stack = mStack.data();
    // Held in locals: the compiler cannot tell that the stores to the stack leave them alone.
    const double* constants = mConstants.data();
    const uint32_t constantCount = uint32_t(mConstants.count());
    char* const* pages = mPages.data();
    const uint32_t variableCapacity = uint32_t(mVariableCapacity);
    int top = -1; // index of the top value
    // Whether the top value is a constant pushed right before: an opMaxN count that is not depends on
    // the values, so the code is not known to be well formed.
    bool isConstantOnTop = false;
    isWellFormed = true;
    for (int index = 0; index < length; ++index) {
        const int32_t op = codes[index];
        if (op == opPushConst || op == opPushVar) {
            if (++index >= length)
                return false;
            const uint32_t operand = uint32_t(codes[index]);
            if (op == opPushConst) {
                if (operand >= constantCount)
                    return false;
                stack[++top] = constants[operand];
            } else {
                if (operand >= variableCapacity)
                    return false;
                stack[++top] = reinterpret_cast<const CLayoutVariable*>(pages[operand >> kPageShift] + kValuesOffset)
                                   [operand & (kPageSlotCount - 1)].mValue;
            }
            isConstantOnTop = op == opPushConst;
            continue;
        }
        if (uint32_t(op) >= uint32_t(kOpCount))
            continue; // unknown codes are skipped
        // A code that reads below the stack is broken: it assigns nothing.
        if (top + 1 < kOperandCount[op])
            return false;
        if (op == opMaxN) {
            isWellFormed = isWellFormed && isConstantOnTop;
            if (maxNCount(stack[top], top) < 0)
                return false;
        }
        isConstantOnTop = false;
        top = applyOp(op, stack, top);
    }
    if (top != 0)
        return false;
    result = stack[0];
    return true;
}

double CLayoutSolver::runWellFormed(const int32_t* codes, int length)
{
    if (length > mStack.count())
        mStack.setCount(length);
    double* stack = mStack.data();
    const double* constants = mConstants.data();
    char* const* pages = mPages.data();
    int top = -1;
    for (const int32_t* code = codes; code < codes + length; ++code) {
        const int32_t op = *code;
        if (op == opPushVar) {
            const uint32_t operand = uint32_t(*++code);
            stack[++top] = reinterpret_cast<const CLayoutVariable*>(pages[operand >> kPageShift] + kValuesOffset)
                               [operand & (kPageSlotCount - 1)].mValue;
        } else if (op == opPushConst) {
            stack[++top] = constants[*++code];
        } else {
            top = applyOp(op, stack, top);
        }
    }
    return stack[0];
}

void CLayoutSolver::evaluate(int32_t id, int32_t level)
{
    CLayoutVariableLinks& record = *links(id);
    const CLayoutCodeList& code = record.code;
    if (code.isEmpty())
        return;
    double result;
    if (record.isWellFormed)
        result = runWellFormed(code.data(), code.count());
    else if (!run(code.data(), code.count(), result, record.isWellFormed))
        return;
    assign(id, result, level + 1);
}

void CLayoutSolver::assignValue(int32_t id, double x, int32_t level) { assign(id, x, level); }

void CLayoutSolver::assign(int32_t id, double x, int32_t level)
{
    CLayoutVariable* variable = valueRecord(id);
    if (isSameValue(x, variable->mValue))
        return;
    if (level > kMaxLevel) {
        char line[64];
        std::snprintf(line, sizeof line, "Too many recursions (level %i)", int(level));
        writeDebugLog(line, true);
        return;
    }
    variable->mValue = x;
    // Evaluating a dependent never changes this list: links change only with setExpression.
    const CLayoutVariableLinks& record = *links(id);
    const int32_t* ids = record.dependents.data();
    const int count = record.dependents.count();
    // The readers' records lie anywhere in the pages: ask for all of them before the first one's
    // propagation runs.
    for (int index = 0; index < count; ++index) {
        const char* reader = reinterpret_cast<const char*>(links(ids[index]));
        __builtin_prefetch(reader);
        __builtin_prefetch(reader + 64);
    }
    for (int index = 0; index < count; ++index)
        evaluate(ids[index], level);
    if (record.ownerIndex >= 0)
        queueAreaAt(queueChanged, record.ownerIndex);
}

} // namespace qlx

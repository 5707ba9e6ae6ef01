#include "UI/Layout/CLayoutSolver.h"

#include "Core/DebugLog.h"
#include "UI/Layout/CViewArea.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace qlx {
namespace {

constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
constexpr int kInitialStackDepth = 256;

// Two values count as one when they differ by no more than 2^-52 of their magnitudes.
bool isSameValue(double a, double b) { return (std::fabs(a) + std::fabs(b)) * kEpsilon >= std::fabs(a - b); }

} // namespace

CLayoutSolver::CLayoutSolver() { mStack.setCount(kInitialStackDepth); }

CLayoutSolver::~CLayoutSolver()
{
    for (CLayoutVariable* page : mPages) {
        for (int slot = 0; slot < kPageSlotCount; ++slot)
            page[slot].~CLayoutVariable();
        freeBlock(page);
    }
    for (CAreaQueue* queue : mQueues)
        delete queue;
}

int32_t CLayoutSolver::addConstant(double x)
{
    for (int index = 0; index < mConstants.count(); ++index) {
        const double entry = mConstants[index];
        if ((std::fabs(entry) + std::fabs(x)) * 0.0001 >= std::fabs(entry - x))
            return index;
    }
    mConstants.append(x);
    return mConstants.count() - 1;
}

void CLayoutSolver::addPage()
{
    auto* page = static_cast<CLayoutVariable*>(poolAlloc(sizeof(CLayoutVariable) * kPageSlotCount));
    const int32_t firstId = mVariableCapacity;
    for (int slot = 0; slot < kPageSlotCount; ++slot) {
        CLayoutVariable* variable = new (page + slot) CLayoutVariable;
        variable->mNextFree = slot + 1 < kPageSlotCount ? firstId + slot + 1 : -1;
    }
    mPages.append(page);
    mVariableCapacity = mPages.count() * kPageSlotCount;
    mFreeHead = firstId;
}

int32_t CLayoutSolver::createVariable(CViewArea* owner, CLayoutVariable** outRecord)
{
    if (mFreeHead < 0)
        addPage();
    const int32_t id = mFreeHead;
    CLayoutVariable* variable = record(id);
    mFreeHead = variable->mNextFree;
    variable->mCode.clear();
    variable->mDependents.clear();
    variable->mOwner = owner;
    variable->mValue = 0;
    if (outRecord)
        *outRecord = variable;
    return id;
}

void CLayoutSolver::deleteVariable(int32_t id)
{
    if (!isValidId(id))
        return;
    CLayoutVariable* variable = record(id);
    // Readers become constants; unlinking them from their other sources too leaves no stale links.
    const CInlineArray<int32_t, 3 * sizeof(int32_t)> dependents = variable->mDependents;
    for (int32_t dependent : dependents)
        if (isValidId(dependent) && dependent != id)
            makeConstant(dependent);
    linkDependencies(id, true);
    // Dropping the buffers of a freed slot keeps deleted variables from holding pooled blocks.
    variable->mCode = CLayoutExpr();
    variable->mDependents = {};
    variable->mOwner = nullptr;
    variable->mValue = 0;
    variable->mNextFree = mFreeHead;
    mFreeHead = id;
}

void CLayoutSolver::setExpression(int32_t id, const CLayoutExpr& code)
{
    CLayoutVariable* variable = record(id);
    if (!variable->mCode.isEmpty() && variable->mCode == code)
        return;
    linkDependencies(id, true);
    variable->mCode.assign(code);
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
    record(id)->mCode.clear();
}

void CLayoutSolver::linkDependencies(int32_t id, bool remove)
{
    // A variable is linked to a source exactly while its code reads it, so an add needs no search of
    // the source's list (which holds every scaled length of the window for the scale variable), and
    // the one entry to remove is most often among the latest.
    const CLayoutExpr& code = record(id)->mCode;
    for (int index = 0; index + 1 < code.length(); ++index) {
        const int32_t op = code.at(index);
        if (op != opPushConst && op != opPushVar)
            continue;
        const int32_t source = code.at(++index);
        if (op == opPushConst || !isValidId(source))
            continue;
        auto& dependents = record(source)->mDependents;
        if (remove) {
            for (int position = dependents.count() - 1; position >= 0; --position)
                if (dependents[position] == id) {
                    dependents.removeAt(position);
                    break;
                }
        } else if (!readsEarlier(code, index, source)) {
            dependents.append(id);
        }
    }
}

bool CLayoutSolver::readsEarlier(const CLayoutExpr& code, int operandIndex, int32_t source)
{
    for (int index = 0; index + 1 < operandIndex; ++index) {
        const int32_t op = code.at(index);
        if (op == opPushConst || op == opPushVar) {
            if (op == opPushVar && code.at(index + 1) == source)
                return true;
            ++index;
        }
    }
    return false;
}

bool CLayoutSolver::run(const CLayoutExpr& code, double& result)
{
    // Every op pushes at most one value, so the code's length bounds the depth it needs.
    if (code.length() > mStack.count())
        mStack.setCount(code.length());
    double* stack = mStack.data();
    int top = -1; // index of the top value
    for (int index = 0; index < code.length(); ++index) {
        const int32_t op = code.at(index);
        if (op == opPushConst || op == opPushVar) {
            if (++index >= code.length())
                return false;
            const int32_t operand = code.at(index);
            if (op == opPushConst) {
                if (operand < 0 || operand >= mConstants.count())
                    return false;
                stack[++top] = mConstants[operand];
            } else {
                if (!isValidId(operand))
                    return false;
                stack[++top] = record(operand)->mValue;
            }
            continue;
        }
        // A code that reads below the stack is broken: it assigns nothing.
        const int needed = op == opDivOrKeep || op == opClamp ? 3
                         : op == opHalf || op == opFloor || op == opRound || op == opMaxN ? 1
                         : op >= opDiv && op <= opAdd ? 2
                         : 0;
        if (top + 1 < needed)
            return false;
        switch (op) {
        case opDiv: stack[top - 1] = stack[top - 1] / stack[top]; --top; break;
        case opDivOrKeep: {
            const double a = stack[top - 2], b = stack[top - 1], c = stack[top];
            top -= 2;
            stack[top] = 0.0001 * std::fabs(b) >= std::fabs(b) ? c : a / b;
            break;
        }
        case opHalf: stack[top] *= 0.5; break;
        case opFloor: stack[top] = std::floor(stack[top]); break;
        case opMax: stack[top - 1] = stack[top - 1] > stack[top] ? stack[top - 1] : stack[top]; --top; break;
        case opMaxN: {
            // A negative count is never built; it counts as 0.
            const double rounded = roundHalfAway(stack[top]);
            const int count = rounded >= 1 && rounded <= top ? int(rounded) : rounded > top ? -1 : 0;
            if (count < 0)
                return false;
            if (count == 0) {
                stack[top] = 0;
                break;
            }
            double largest = -1e20;
            for (int value = top - count; value < top; ++value)
                if (stack[value] > largest)
                    largest = stack[value];
            top -= count;
            stack[top] = largest;
            break;
        }
        case opMin: stack[top - 1] = stack[top - 1] < stack[top] ? stack[top - 1] : stack[top]; --top; break;
        case opClamp: {
            const double x = stack[top - 2], lo = stack[top - 1], hi = stack[top];
            top -= 2;
            const double raised = x > lo ? x : lo;
            stack[top] = raised < hi ? raised : hi;
            break;
        }
        case opSub: stack[top - 1] = stack[top - 1] - stack[top]; --top; break;
        case opMul: stack[top - 1] = stack[top - 1] * stack[top]; --top; break;
        case opAdd: stack[top - 1] = stack[top - 1] + stack[top]; --top; break;
        case opRound: stack[top] = roundHalfAway(stack[top]); break;
        default: break; // unknown codes are skipped
        }
    }
    if (top != 0)
        return false;
    result = stack[0];
    return true;
}

void CLayoutSolver::evaluate(int32_t id, int32_t level)
{
    const CLayoutExpr& code = record(id)->mCode;
    double result = 0;
    if (!code.isEmpty() && run(code, result))
        assignValue(id, result, level + 1);
}

void CLayoutSolver::assignValue(int32_t id, double x, int32_t level)
{
    CLayoutVariable* variable = record(id);
    if (isSameValue(x, variable->mValue))
        return;
    if (level > kMaxLevel) {
        char line[64];
        std::snprintf(line, sizeof line, "Too many recursions (level %i)", int(level));
        writeDebugLog(line, true);
        return;
    }
    variable->mValue = x;
    for (int index = 0; index < variable->mDependents.count(); ++index)
        evaluate(variable->mDependents[index], level);
    if (variable->mOwner)
        queueChangedArea(variable->mOwner);
}

int32_t CLayoutSolver::queueArea(EAreaQueue kind, CViewArea* area)
{
    int32_t& position = area->queuePosition(kind);
    if (position >= 0)
        return position;
    if (!mQueues[kind])
        mQueues[kind] = new CAreaQueue;
    position = mQueues[kind]->add(area);
    return position;
}

CAreaQueue* CLayoutSolver::takeQueue(EAreaQueue kind)
{
    CAreaQueue* queue = mQueues[kind];
    mQueues[kind] = nullptr;
    if (queue)
        for (int32_t position = 0; position < queue->endPosition(); ++position)
            if (CViewArea* area = queue->at(position))
                area->queuePosition(kind) = -1;
    return queue;
}

void CLayoutSolver::removeFromQueues(CViewArea* area)
{
    for (int kind = 0; kind < kAreaQueueCount; ++kind) {
        int32_t& position = area->queuePosition(EAreaQueue(kind));
        if (position >= 0)
            mQueues[kind]->removeAt(position);
        position = -1;
    }
}

} // namespace qlx

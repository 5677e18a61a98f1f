/*
 * Keeps one process-wide list of started operations and steps it once per call. Start() puts an
 * operation on the list, which then shares its ownership; UpdateOperations() advances it and, once
 * its status is final, logs a failure and runs its callback.
 */
#include "assets/operation.h"

#include "assets/instantiate_object.h"
#include "assets/logger.h"
#include "assets/sliced_walk.h"

namespace Strata {
namespace {

std::vector<std::shared_ptr<Operation>>& ProcessingList() {
    static std::vector<std::shared_ptr<Operation>> list;
    return list;
}

}  // namespace

void Operation::Start() {
    if (status != OperationStatus::Idle) return;
    status = OperationStatus::Processing;
    // The operation must already be owned by a shared_ptr, or shared_from_this() throws.
    ProcessingList().push_back(shared_from_this());
}

void Operation::Finish(std::string errorCode) {
    error = std::move(errorCode);
    status = error.empty() ? OperationStatus::Success : OperationStatus::Failed;
    progress = 1;
}

void Operation::Complete() {
    // Moved out and cleared before the call, so a second Complete() finds nothing to run.
    const Callback callback = std::move(completed);
    completed = nullptr;
    if (callback) callback(*this);
}

void Operation::UpdateOperations() {
    const bool finished = WalkSliced(ProcessingList(), [](const std::shared_ptr<Operation>& operation) {
        // An operation already finished, by Cancel() say, skips its step but is still completed
        // below.
        if (operation->status == OperationStatus::Processing) operation->Update();
        if (!operation->isDone()) return false;
        if (operation->status == OperationStatus::Failed)
            Logger::E("Unable to complete {0} with error: {1}", operation->typeName(), operation->error);
        operation->Complete();
        return true;
    });
    if (finished) InstantiateObject::UpdateObjects();
}

const std::vector<std::shared_ptr<Operation>>& Operation::Processing() {
    return ProcessingList();
}

void Operation::ClearAll() {
    ProcessingList().clear();
    InstantiateObject::ClearObjects();
}

}  // namespace Strata

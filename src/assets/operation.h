#pragma once
// Operations: work of the asset system that runs over several frames without being a shared resource
// (initialising and updating manifests, sizing and downloading, clearing stale files, unpacking a pack,
// instantiating a template). Start() puts an operation on `Processing`; the frame driver advances it once
// per frame inside the frame's time slice until it finishes with success or an error text, then removes
// it and calls `completed` once, in the frame in which it finished.
//
//   auto op = Versions::ClearAsync();       // the caller keeps the shared_ptr while it needs the result
//   op->completed = [](Operation& o) { ... };
//   co_await op;                             // routines wait on isDone()
//
// Main thread only, except the worker of UnpackBinary, which shares its progress through atomics.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

enum class OperationStatus { Idle = 0, Processing = 1, Success = 2, Failed = 3 };

class Operation : public std::enable_shared_from_this<Operation> {
  public:
    using Callback = std::function<void(Operation&)>;

    virtual ~Operation() = default;

    Callback completed;  // called once when the operation completes, then dropped
    OperationStatus status = OperationStatus::Idle;
    float progress = 0;
    std::string error;  // empty on success

    bool isDone() const { return status == OperationStatus::Success || status == OperationStatus::Failed; }
    // Enumerator form for routines and scripts: true while the operation runs. Reset() does nothing.
    bool MoveNext() const { return !isDone(); }
    void Reset() {}

    // Status Processing and onto `Processing`; subclasses take their first step after this. An operation
    // starts once: a second Start() does nothing.
    virtual void Start();
    // One step per frame while processing.
    virtual void Update() {}
    void Finish(std::string errorCode = {});
    // Fails with "User Cancel."; work already handed to downloads or threads goes on.
    virtual void Cancel() { Finish("User Cancel."); }
    void Complete();

    // The class name used in log lines.
    virtual std::string_view typeName() const = 0;

    // The frame step: advances `Processing` in order within the time slice, completes the finished
    // operations, then the pending instantiations.
    static void UpdateOperations();
    static const std::vector<std::shared_ptr<Operation>>& Processing();
    // Forgets every running operation and pending instantiation (tests).
    static void ClearAll();
};

}  // namespace Strata

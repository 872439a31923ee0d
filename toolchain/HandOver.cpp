#include "HandOver.h"

#include <utility>

namespace {
TNativeCodeReceiver Receiver = nullptr;
TNativeCodeReceiver Runner = nullptr;
}  // namespace

void HandOverNativeCode(TNativeCode nativeCode) {
    if (Receiver)
        Receiver(std::move(nativeCode));
    else if (Runner)
        Runner(std::move(nativeCode));
}

// Passing the returned pointer back in restores the earlier receiver, null included.
TNativeCodeReceiver SetNativeCodeReceiver(TNativeCodeReceiver receiver) {
    TNativeCodeReceiver previous = Receiver;
    Receiver = receiver;
    return previous;
}

void SetNativeCodeRunner(TNativeCodeReceiver runner) { Runner = runner; }

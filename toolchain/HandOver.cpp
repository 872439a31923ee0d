#include "HandOver.h"

#include "Compilator11.h"

#include <utility>

namespace {
TNativeCodeReceiver Receiver = nullptr;
}

void HandOverNativeCode(TNativeCode nativeCode) {
    if (Receiver)
        Receiver(std::move(nativeCode));
    else
        RunNativeCode(std::move(nativeCode));
}

TNativeCodeReceiver SetNativeCodeReceiver(TNativeCodeReceiver receiver) {
    TNativeCodeReceiver previous = Receiver;
    Receiver = receiver;
    return previous;
}

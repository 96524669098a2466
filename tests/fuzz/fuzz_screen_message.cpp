// The Wayland lock screen's model as the keeper reads it from the program: no
// text crashes the reader, what it takes holds nothing out of bounds, and
// what it takes is written back as a message that reads as the same model,
// and is written the same way again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "lockengine/screen/ScreenModel.h"

using namespace lockengine::screen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScreenModel model;
    if (!ScreenFromMessage(text, &model)) {
        FUZZ_CHECK(model == ScreenModel{});
        return 0;
    }
    FUZZ_CHECK(size <= kMaxScreenMessage);
    FUZZ_CHECK(model.items.size() <= kMaxScreenItems);
    for (const ScreenItem& item : model.items) {
        for (const int v : {item.box.left, item.box.top, item.box.width, item.box.height})
            FUZZ_CHECK(v >= kMinCoordinate && v <= kMaxCoordinate);
        FUZZ_CHECK(item.box.width >= 0 && item.box.height >= 0);
        FUZZ_CHECK(std::isfinite(item.points) && item.points >= kMinPoints && item.points <= kMaxPoints);
        FUZZ_CHECK(item.text.find('\0') == std::string::npos);
    }
    const std::string written = ScreenMessage(model);
    FUZZ_CHECK(!written.empty(), std::string(text).c_str());
    ScreenModel again;
    FUZZ_CHECK(ScreenFromMessage(written, &again), written.c_str());
    FUZZ_CHECK(again == model, written.c_str());
    FUZZ_CHECK(ScreenMessage(again) == written, written.c_str());
    return 0;
}

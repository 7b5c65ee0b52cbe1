#pragma once
// Quick messages being made (compositions) and stored messages being played (views). Both
// take their ids from one counter, so an id names one of them only.
#include "MessageStore.h"
#include "dwyco.h"

#include <map>
#include <optional>
#include <string>

namespace kavio::engine {

enum class Media { None, Picture, Audio, Video, AudioVideo };

struct Composition {
    int id = -1;
    int special = -1;
    std::string target; // the user a special message is for
    std::string text;   // the text a special message carries
    Media media = Media::None;
    int frames = 0; // recorded so far
    int uiId = -1;  // of the running recording or playback
    bool recording = false;
    bool playing = false;
    bool sending = false;
    DwycoZapStoppedCallback stoppedCb = nullptr;
    void* stoppedArg = nullptr;
    std::optional<StoredMessage> forwardOf; // the message forwarded, with its attachment's bytes
    bool moderatorsOnly = false;            // it forwards a message its creator closed to forwarding
};

struct View {
    int id = -1;
    std::string msgId;
    int frames = 0;
    int uiId = -1;
    bool playing = false;
    DwycoZapStoppedCallback stoppedCb = nullptr;
    void* stoppedArg = nullptr;
};

class Compositions {
public:
    Composition& make();
    Composition* find(int id);
    bool remove(int id) { return comps_.erase(id) != 0; }
    View& makeView();
    View* findView(int id);
    bool removeView(int id) { return views_.erase(id) != 0; }
    void clear();

private:
    std::map<int, Composition> comps_;
    std::map<int, View> views_;
    int next_ = 1;
};

} // namespace kavio::engine

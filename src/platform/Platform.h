#pragma once

#include <functional>
#include <memory>

class Accessibility;
class Bundle;
class EventMonitors;
class HotkeyFacility;
class KeyboardHold;
class Keychain;
class LoginItems;
class Pasteboard;
class Scripting;
class SpeechRecognizer;
class SpeechSynthesizer;
class Updater;
class UserDefaults;
class Workspace;

// The platform services the logic reaches, installed once by the composition root (main.cpp) or by a test.
// Every member may be null until installed; the logic asks for what it needs at the moment of use. A service
// reached by reference (Platform::keychain()) is for threads that end before the composition root
// installs anything else; a worker that may outlive that holds its own copy of the shared pointer.
struct PlatformServices
{
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<Bundle> bundle;
    std::shared_ptr<EventMonitors> eventMonitors;
    std::shared_ptr<HotkeyFacility> hotkeys;
    std::shared_ptr<KeyboardHold> keyboardHold;
    std::shared_ptr<Keychain> keychain;
    std::shared_ptr<LoginItems> loginItems;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<Scripting> scripting;
    std::shared_ptr<SpeechRecognizer> speechRecognizer;
    std::shared_ptr<SpeechSynthesizer> speechSynthesizer;
    std::shared_ptr<Updater> updater;
    std::shared_ptr<UserDefaults> userDefaults;
    std::shared_ptr<Workspace> workspace;
};

namespace Platform {

// Installs the services and empties every cache registered below: what was kept came from the services before.
// The services replaced are destroyed here once no other thread holds them.
void install(PlatformServices services);
// The services installed at this moment; any thread.
PlatformServices services();

// A process-wide cache of answers from the services registers how to empty itself, once, when it is made.
// Any thread; the reset runs on the thread that installs.
void registerCacheReset(std::function<void()> reset);

Accessibility& accessibility();
Bundle& bundle();
EventMonitors& eventMonitors();
HotkeyFacility& hotkeys();
Keychain& keychain();
LoginItems& loginItems();
Pasteboard& pasteboard();
Scripting& scripting();
SpeechRecognizer& speechRecognizer();
SpeechSynthesizer& speechSynthesizer();
Updater& updater();
UserDefaults& userDefaults();
Workspace& workspace();

} // namespace Platform

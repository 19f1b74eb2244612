/*
 * Builds the program's services, connects them to the platform and to each other, and runs the
 * application. Platform ports go to the services first, the services then go to the settings
 * window and the translate action that use them, and the delegate comes last because it ties them
 * together. launch() hands the delegate to the application, and the destructor takes it away
 * again.
 */
#include "Tervala/app/Program.h"

#include "Tervala/app/AppInfo.h"

namespace tervala {

// Members are built in the order the class declares them, whatever the order of this list, and
// destroyed in reverse. A member can therefore be used only by those declared after it:
// translator_ comes before translateAction_, and permission_ before the settings window whose
// callback refers to it. Moving a field in the class can break this.
Program::Program(Platform& platform)
    : platform_(platform),
      focusedText_(platform.accessibility(), platform.screens()),
      keyboard_(platform.keyEventPoster(), platform.inputSources()),
      toast_(platform.toastPanel(), platform.screens(), platform.loop()),
      translator_(platform.translationService(), platform.defaults(), platform.loop()),
      aiTranslator_(platform.childProcesses(), platform.fileSystem()),
      hotKeyCenter_(platform.hotKeys(), platform.eventTaps(), platform.defaults(), platform.loop(),
                    platform.accessibilityPermission(), platform.inputSources(),
                    platform.conventions()),
      translateAction_({platform.loop(), platform.defaults(), platform.accessibilityPermission(),
                        platform.secureEventInput(), platform.workspace(), platform.windows(),
                        platform.accessibility(), focusedText_, platform.pasteboard(),
                        platform.keyEventPoster(), platform.inputSources(), keyboard_, toast_,
                        translator_, aiTranslator_, platform.conventions()}),
      permission_({platform.loop(), platform.accessibilityPermission(),
                   platform.distributedNotificationCenter(), platform.repeatingTimers(),
                   platform.workspace(), platform.conventions()}),
      settingsWindow_(
          {platform.loop(), platform.defaults(), platform.accessibilityPermission(),
           platform.loginItemService(), platform.repeatingTimers(), platform.translationService(),
           platform.folderChooser(), platform.localKeyMonitors(), translator_, aiTranslator_,
           hotKeyCenter_, platform.inputSources(), platform.conventions(), platform.workspace()},
          {platform.windows(), platform.application(), platform.workspace(), platform.statusBar()},
          {AppInfo::name(platform.bundleInfo()),
           [&permission = permission_] { permission.openSettings(); }}),
      delegate_(std::make_shared<AppDelegate>(AppDelegate::Collaborators{
          platform.loop(), platform.application(), platform.bundleInfo(), platform.defaults(),
          platform.accessibilityPermission(), platform.loginItemService(),
          platform.darwinNotifications(), platform.statusBar(), platform.imageFactory(),
          platform.inputSources(), platform.conventions(), translator_, hotKeyCenter_,
          translateAction_, permission_, settingsWindow_})) {
    // Set here and not in the initialiser list, since the settings window is built after the
    // translate action.
    translateAction_.showSettings = [&settings = settingsWindow_] { settings.show(); };
}

Program::~Program() {
    // The application was given a plain pointer, so it must let go before delegate_ is destroyed,
    // which happens after this body.
    platform_.application().setDelegate(nullptr);
}

void Program::launch() {
    Application& application = platform_.application();
    // The delegate has to be in place before run(), which finishes launching and so triggers the
    // delegate's setup.
    application.setDelegate(delegate_.get());
    application.setActivationPolicy(Application::ActivationPolicy::accessory);
    application.run();
}

}  // namespace tervala

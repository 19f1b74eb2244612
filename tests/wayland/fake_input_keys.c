/* The harness's keyboard on KWin 5.27, which has no EIS: keys through KWin's
 * org_kde_kwin_fake_input (offered to every client while KWin runs with its permission checks
 * off), built inside the root by tests/wayland/portal_session.sh:
 *   fake_input_keys +CODE|-CODE...   (evdev codes; + presses, - lets go) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input *fake_input;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface,
                                      version < 4 ? version : 4);
    }
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(int argc, char **argv) {
    struct wl_display *display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "fake_input_keys: no Wayland display\n");
        return 2;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &listener, NULL);
    wl_display_roundtrip(display);
    if (fake_input == NULL) {
        fprintf(stderr, "fake_input_keys: KWin offers no org_kde_kwin_fake_input\n");
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "tervala-harness", "the tests' keyboard");
    for (int i = 1; i < argc; i++) {
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i] + 1),
                                             argv[i][0] == '+' ? 1 : 0);
        wl_display_roundtrip(display);
    }
    wl_display_disconnect(display);
    return 0;
}

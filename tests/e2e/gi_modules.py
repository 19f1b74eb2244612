"""The GObject bindings an end-to-end run needs, named once by each run: where they are not
installed the run is skipped (77) and says why."""

import importlib
import sys


def required(**versions):
    """The gi.repository modules named, each at its version (None for any), in the order named."""
    try:
        import gi

        for name, version in versions.items():
            if version is not None:
                gi.require_version(name, version)
        return [importlib.import_module("gi.repository." + name) for name in versions]
    except (ImportError, ValueError):
        print(f"skipped: python3-gi with {', '.join(versions)} is not installed "
              "(./run test installs it)")
        sys.exit(77)

// Only for the end-to-end tests' private GNOME Shell: unsafe mode opens org.gnome.Shell.Eval and
// the Screenshot interface to the test, which asks through them what the shell sees.
/* exported init */
function init() {
  return {
    enable() { global.context.unsafe_mode = true; },
    disable() { global.context.unsafe_mode = false; },
  };
}

// Run before the program starts under node: the program's environment is
// the node process's own (TMPDIR, and every other variable the program
// reads), as a native program's is its parent's. emscripten would otherwise
// give the program a fixed environment of its own making. A program that
// reads no variable has no ENV at all.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (typeof ENV !== 'undefined' && typeof process !== 'undefined' && process.env) {
    Object.assign(ENV, process.env);
  }
});

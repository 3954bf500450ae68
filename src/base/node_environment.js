// Run before the program starts under node: the program's environment is
// the node process's own (TMPDIR, and every other variable the program
// reads), as a native program's is its parent's. emscripten would otherwise
// give the program a fixed environment of its own making (USER, HOME, LANG
// and a few more, set whatever node has). A program that
// reads no variable has no ENV at all.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (typeof ENV !== 'undefined' && typeof process !== 'undefined' && process.env) {
    // emscripten's own defaults go unless node has them too, so a variable
    // unset for node is unset for the program.
    ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function(name) {
      if (!(name in process.env)) ENV[name] = undefined;
    });
    Object.assign(ENV, process.env);
  }
});

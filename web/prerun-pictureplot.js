preRun: [() => {
    // pictureplot reads function.dat from its folder: the copy beside this
    // page, when there is one (without it the program says why on the console).
    Module.addRunDependency('function.dat');
    fetch('function.dat')
      .then((response) => (response.ok ? response.arrayBuffer() : null))
      .then((data) => { if (data) Module.funcplotFiles = { 'function.dat': new Uint8Array(data) }; })
      .catch(() => {})
      .finally(() => Module.removeRunDependency('function.dat'));
  }],

// pictureplot in the headless backend.

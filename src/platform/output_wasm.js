// Standard output and standard error of the WebAssembly builds (linked with --js-library): every
// write goes to the host as it is, bytes and all, in place of the runtime's line printer, which
// keeps an unterminated last line to itself.
mergeInto(LibraryManager.library, {
  fd_write__sig: "iiiii",
  // With threads every write is made on the host's thread, in order, before the next one starts.
  fd_write__proxy: "sync",
  fd_write: function (fd, iov, iovcnt, pnum) {
    var total = 0;
    var parts = [];
    for (var i = 0; i < iovcnt; i++) {
      var ptr = HEAP32[(iov + i * 8) >> 2];
      var len = HEAP32[(iov + i * 8 + 4) >> 2];
      if (len > 0) parts.push(HEAPU8.slice(ptr, ptr + len));
      total += len;
    }
    if (total > 0) {
      var bytes = parts.length == 1 ? parts[0] : new Uint8Array(total);
      if (parts.length > 1) for (var j = 0, at = 0; j < parts.length; at += parts[j].length, j++) bytes.set(parts[j], at);
      Module["quentarOutput"](fd, bytes);
    }
    HEAP32[pnum >> 2] = total;
    return 0;
  },
});

# AddressSanitizer + UBSan for the whole build when QUILLMERE_SANITIZE is on.
if(QUILLMERE_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
  # g++ 12 reports "may be used uninitialized" inside std::variant moves once the sanitizers
  # instrument the code; the normal build keeps the warning as an error.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

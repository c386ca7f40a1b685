# AddressSanitizer + UBSan for the whole build when QUILLMERE_SANITIZE is on.
if(QUILLMERE_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitize_flags})
  add_link_options(${sanitize_flags})
endif()

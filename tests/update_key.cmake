# Writes a source file that compiles capabilities/app_config.cpp with the
# public half of a minisign key as the compiled-in update key.
#   cmake -DPUBKEY_FILE=<minisign .pub> -DOUT=<file.cpp> -P update_key.cmake
execute_process(COMMAND base64 -w0 ${PUBKEY_FILE} OUTPUT_VARIABLE key COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${key}" key)
file(WRITE ${OUT}.tmp
     "// Generated from ${PUBKEY_FILE}: the app configuration with this update key.\n"
     "#define OVRIX_UPDATER_PUBKEY \"${key}\"\n"
     "#include \"capabilities/app_config.cpp\"\n")
file(RENAME ${OUT}.tmp ${OUT})

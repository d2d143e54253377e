# Fails the build with a clear message when the client has not been built into DIR.
if(NOT EXISTS "${DIR}/index.html")
  message(FATAL_ERROR "The client build is missing (${DIR}/index.html not found). "
                      "Run `npm run build` (scripts/build.sh does) before building the shell.")
endif()

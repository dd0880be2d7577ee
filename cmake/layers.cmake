# The program's layers: where each one's sources live and the layers it may
# use. A layer may use the layers it names and, through them, everything they
# may use; never a layer above it or beside it. This table is the only place
# that says so: the game's libraries are made from it (one per layer, linking
# only the layers it names) and the Layers.Includes test checks every
# `#include "folder/..."` of every source against it
# (cmake/check_layers.cmake).
#
#   lumarelle_layer(NAME [DIRS folder...] [FILES file...] [USES layer...])
#
# FILES claims single files out of a folder another layer has: the program's
# entry and its platform wiring, the only game code that sees the backends.

set(LUMARELLE_LAYERS "")
macro(lumarelle_layer name)
  cmake_parse_arguments(_layer "" "" "DIRS;FILES;USES" ${ARGN})
  list(APPEND LUMARELLE_LAYERS ${name})
  set(LUMARELLE_LAYER_${name}_DIRS ${_layer_DIRS})
  set(LUMARELLE_LAYER_${name}_FILES ${_layer_FILES})
  set(LUMARELLE_LAYER_${name}_USES ${_layer_USES})
endmacro()

# The engine, with only the standard library in its headers.
lumarelle_layer(engine DIRS engine)

# The backends, each on the engine alone (none sees another).
lumarelle_layer(platform_sdl DIRS platform/sdl USES engine)
lumarelle_layer(platform_headless DIRS platform/headless USES engine)
lumarelle_layer(platform_net DIRS platform/net USES engine)
lumarelle_layer(platform_store DIRS platform/store USES engine)
lumarelle_layer(platform_jni DIRS platform/jni USES engine)
lumarelle_layer(platform_desktop DIRS platform/desktop USES engine)

# The game, top to bottom: app → levels → screens → promo → base → engine.
lumarelle_layer(base DIRS base USES engine)
lumarelle_layer(promo DIRS promo USES base)
lumarelle_layer(screens DIRS screens USES promo)
lumarelle_layer(levels DIRS levels USES screens)
lumarelle_layer(app DIRS app USES levels)
lumarelle_layer(entry FILES app/main.cpp app/RunGame.cpp
  USES app platform_sdl platform_headless platform_net platform_store platform_desktop)

# Every layer NAME may use, directly or through the layers it names, into
# the variable OUT.
function(lumarelle_layer_below name out)
  set(below "")
  set(todo ${LUMARELLE_LAYER_${name}_USES})
  while(todo)
    list(POP_FRONT todo next)
    if(NOT next IN_LIST below)
      list(APPEND below ${next})
      list(APPEND todo ${LUMARELLE_LAYER_${next}_USES})
    endif()
  endwhile()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

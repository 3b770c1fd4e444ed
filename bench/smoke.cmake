# Runs bench_scene briefly on one scene: it must exit 0 and print both of its ratios.
execute_process(
  COMMAND ${BENCH} --benchmark_min_time=0.001 ${SCENE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bench_scene exited with ${rc}")
endif()
foreach(line "bench load_10k: [0-9.e+-]+ ms" "bench read_10k: [0-9.e+-]+ ms"
             "ratio load_vs_read_10k: [0-9.]+" "bench frame_draw_10k: [0-9.e+-]+ ms"
             "ratio frame_vs_bare_10k: [0-9.]+" "bench texture_load_256_24: [0-9.e+-]+ ms")
  if(NOT out MATCHES "(^|\n)${line}\n")
    message(FATAL_ERROR "bench_scene did not print a line like '${line}'")
  endif()
endforeach()

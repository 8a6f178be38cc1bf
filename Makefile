# Wrapper around CMake + Ninja. `make run` and `make test` install what is
# missing, configure, build and then start the main job or run every test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# SANITIZE=address (AddressSanitizer + UBSan) or SANITIZE=thread; each
# sanitizer gets a build tree of its own.
SANITIZE ?=
ifneq ($(SANITIZE),)
BUILD_DIR := build-$(SANITIZE)
endif
CTEST_ARGS ?=

.PHONY: all deps configure build run screenshots test bench clean format

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVVC_SANITIZE=$(SANITIZE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

# Starts the desktop program. Without a display it runs under a virtual X
# display for a few seconds and saves a screenshot of the main window.
run: build
	@scripts/run-desktop $(BUILD_DIR)

# PNG pictures of the windows for review, under a virtual X display.
screenshots: build
	@cmake --build $(BUILD_DIR) --target vvc_screenshots
	@xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/bin/vvc_screenshots $(BUILD_DIR)/screenshots
	@QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 1400x1000x24" $(BUILD_DIR)/bin/vvc_screenshots \
	  $(BUILD_DIR)/screenshots main-window-scaled

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j2 $(CTEST_ARGS)

# Speed and memory benchmarks (by hand; not part of the tests).
bench: build
	@for b in bench/*; do [ -x "$$b" ] && "$$b" $(BUILD_DIR); done

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf $(BUILD_DIR)

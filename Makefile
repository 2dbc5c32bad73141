# The two commands of the README: `make run` builds and starts the program, `make test` builds
# and runs every test. Both first install what the machine lacks: `make run`, `make install` and
# `make package` what building and running need, `make test` and `make check` that and what the
# tests add. Beside them: `make check` for the quick tests, `make install` and `make package`
# for installing it.
BUILD ?= build/release
CHECK_BUILD ?= build/check
PREFIX ?= /usr/local

.PHONY: run test check build install package deps test-deps

deps:
	@bash scripts/install-deps.sh

test-deps:
	@bash scripts/install-deps.sh tests

# The program alone, with Debian's hardening flags, as the package has it.
$(BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_TESTS=OFF -DKALVINOR_BENCH=OFF \
	  -DKALVINOR_DEBIAN_FLAGS=ON >/dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) --target kalvinor

run: build
	@$(BUILD)/kalvinor

test: test-deps
	@bash scripts/run-tests.sh

# The unit and pseudo-terminal tests of the release build: a minute or so.
$(CHECK_BUILD)/build.ninja: CMakeLists.txt
	@cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVINOR_BENCH=OFF >/dev/null

check: test-deps $(CHECK_BUILD)/build.ninja
	@cmake --build $(CHECK_BUILD)
	@cd $(CHECK_BUILD) && ctest -L 'unit|terminal' -j "$$(nproc)" --output-on-failure

# The program stripped (its debug information is in the build folder's copy).
install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package, checked by lintian, in build/package/.
package: deps
	@bash scripts/make-package.sh
